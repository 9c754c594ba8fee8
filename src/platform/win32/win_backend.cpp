// The Windows desktop backend: the console window, the clipboard and the
// machine's power status through the Windows API; sound through waveOut
// (win_waveout.cpp), chosen from the audio driver table.
#include <windows.h>

#include <memory>

#include "platform/backend.h"
#include "platform/win32/win_ui_text.h"
#include "platform/win32/win_window.h"

namespace cantoria::platform {
namespace {

// Plain text, handed over as Unicode so that nothing outside the code page
// of either side is lost; the system makes the other text forms from it.
class Win32Clipboard final : public Clipboard {
 public:
  explicit Win32Clipboard(const Window& owner) : owner_(owner) {}

  bool get_text(std::string& utf8) override {
    utf8.clear();
    if (!OpenClipboard(owner())) return false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
        const size_t limit = GlobalSize(data) / sizeof(wchar_t);
        size_t n = 0;
        while (n < limit && text[n] != L'\0') ++n;
        utf8 = win32::utf8_from_wide(text, int(n));
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return true;
  }

  bool set_text(std::string_view utf8) override {
    const std::wstring text = win32::wide_from_utf8(utf8);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!memory) return false;
    if (auto* out = static_cast<wchar_t*>(GlobalLock(memory))) {
      std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
      GlobalUnlock(memory);
    }
    if (!OpenClipboard(owner())) {
      GlobalFree(memory);
      return false;
    }
    EmptyClipboard();
    const bool done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!done) GlobalFree(memory);  // on success the clipboard owns it
    CloseClipboard();
    return done;
  }

 private:
  HWND owner() const { return reinterpret_cast<HWND>(owner_.native_handle()); }
  const Window& owner_;
};

class Win32System final : public System {
 public:
  bool power_status(int& percent, bool& on_mains) override {
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status) || status.ACLineStatus == 255) return false;
    on_mains = status.ACLineStatus == 1;
    percent = status.BatteryLifePercent == 255 ? -1 : int(status.BatteryLifePercent);
    return true;
  }
};

bool create_win32_platform(Platform& p, std::string& error) {
  (void)error;
  auto window = std::make_unique<win32::Win32Window>(p.events);
  p.clipboard = std::make_unique<Win32Clipboard>(*window);
  p.system = std::make_unique<Win32System>();
  p.window = std::move(window);
  return true;
}

}  // namespace

const BackendDescriptor kWin32Backend = {"win32", Capabilities{}, true, nullptr, create_win32_platform};

}  // namespace cantoria::platform
