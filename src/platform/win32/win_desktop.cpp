// The Windows desktop: the top-level windows through EnumWindows, their
// states through ShowWindow, keys and clicks through SendInput. Characters
// the keyboard layout has are typed on their keys (with Shift, Control or
// AltGr as the layout wants); others go in as Unicode key input.
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/win_ui_text.h"

namespace cantoria::platform {
namespace {

HWND as_window(uintptr_t id) {
  return reinterpret_cast<HWND>(id);
}

// Keys whose scan code carries the extended flag: without it the system
// takes them for their twins on the numeric keypad.
bool extended_key(int vk) {
  switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

bool send_key(int vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = WORD(vk);
  in.ki.wScan = WORD(MapVirtualKeyW(UINT(vk), MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (extended_key(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  return SendInput(1, &in, sizeof in) == 1;
}

bool send_unicode(wchar_t unit, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wScan = WORD(unit);
  in.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
  return SendInput(1, &in, sizeof in) == 1;
}

// The key that types a character on the current layout and the shift
// state it needs (bit 1 Shift, 2 Control, 4 Alt); false when none does.
bool key_for(char32_t c, int& vk, int& shift) {
  if (c > 0xFFFF) return false;
  const SHORT code = VkKeyScanW(wchar_t(c));
  if (code == -1) return false;
  vk = LOBYTE(code);
  shift = HIBYTE(code);
  return shift != 0xFF && vk != 0xFF;
}

bool press_with(int vk, int shift) {
  bool ok = true;
  if (shift & 1) ok &= send_key(VK_SHIFT, true);
  if (shift & 2) ok &= send_key(VK_CONTROL, true);
  if (shift & 4) ok &= send_key(VK_MENU, true);
  ok &= send_key(vk, true);
  ok &= send_key(vk, false);
  if (shift & 4) ok &= send_key(VK_MENU, false);
  if (shift & 2) ok &= send_key(VK_CONTROL, false);
  if (shift & 1) ok &= send_key(VK_SHIFT, false);
  return ok;
}

// The spacing form of each accent: the character a dead key types when
// followed by a blank, which is how the layout names the key.
wchar_t accent_char(DeadKey key) {
  switch (key) {
    case DeadKey::grave:
      return L'`';
    case DeadKey::acute:
      return L'\u00B4';
    case DeadKey::circumflex:
      return L'^';
    case DeadKey::tilde:
      return L'~';
    case DeadKey::diaeresis:
      return L'\u00A8';
  }
  return 0;
}

// Whether the key is a dead key of the layout. Asking leaves the accent
// pending in the thread's keyboard state, so a second call clears it.
bool is_dead(int vk, int shift) {
  BYTE state[256] = {};
  if (shift & 1) state[VK_SHIFT] = 0x80;
  if (shift & 2) state[VK_CONTROL] = 0x80;
  if (shift & 4) state[VK_MENU] = 0x80;
  wchar_t out[8];
  const UINT scan = MapVirtualKeyW(UINT(vk), MAPVK_VK_TO_VSC);
  const int n = ToUnicode(UINT(vk), scan, state, out, 8, 0);
  if (n < 0) ToUnicode(UINT(vk), scan, state, out, 8, 0);
  return n < 0;
}

class Win32Desktop final : public Desktop {
 public:
  bool has_windows() override { return true; }
  bool has_input() override { return true; }

  bool foreground_window(uintptr_t& window) override {
    HWND w = GetForegroundWindow();
    if (!w) return false;
    window = reinterpret_cast<uintptr_t>(w);
    return true;
  }

  bool focus_window(uintptr_t& window) override {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(0, &info)) return false;
    HWND w = info.hwndFocus ? GetAncestor(info.hwndFocus, GA_ROOT) : info.hwndActive;
    if (!w) return false;
    window = reinterpret_cast<uintptr_t>(w);
    return true;
  }

  bool list_windows(std::vector<DesktopWindow>& out) override {
    out.clear();
    return EnumWindows(&Win32Desktop::collect, reinterpret_cast<LPARAM>(&out)) != 0;
  }

  bool window_title(uintptr_t id, std::string& title) override {
    if (!IsWindow(as_window(id))) return false;
    title = title_of(as_window(id));
    return true;
  }

  bool window_rect(uintptr_t id, ScreenRect& rect, int& frame_width) override {
    RECT r{};
    HWND w = as_window(id);
    if (!IsWindow(w) || !GetWindowRect(w, &r)) return false;
    rect = {int(r.left), int(r.top), int(r.right), int(r.bottom)};
    POINT client{0, 0};
    ClientToScreen(w, &client);
    frame_width = int(client.x - r.left);
    return true;
  }

  bool command_window(uintptr_t id, WindowCommand command) override {
    HWND w = as_window(id);
    if (!IsWindow(w)) return false;
    switch (command) {
      case WindowCommand::close:
        return PostMessageW(w, WM_CLOSE, 0, 0) != 0;
      case WindowCommand::normal:
        ShowWindow(w, SW_RESTORE);
        SetForegroundWindow(w);
        return true;
      case WindowCommand::maximise:
        ShowWindow(w, SW_MAXIMIZE);
        SetForegroundWindow(w);
        return true;
      case WindowCommand::minimise:
        ShowWindow(w, SW_MINIMIZE);
        return true;
    }
    return false;
  }

  bool screen_size(int& width, int& height) override {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    return width > 0 && height > 0;
  }

  bool virtual_key(int vk, bool down) override {
    if (vk <= 0 || vk > 0xFE) return false;
    return send_key(vk, down);
  }

  bool layout_has_character(char32_t c) override {
    int vk = 0, shift = 0;
    return key_for(c, vk, shift);
  }

  bool layout_has_dead_key(DeadKey key) override {
    int vk = 0, shift = 0;
    return key_for(accent_char(key), vk, shift) && is_dead(vk, shift);
  }

  bool type_character(char32_t c) override {
    int vk = 0, shift = 0;
    if (key_for(c, vk, shift)) return press_with(vk, shift);
    if (c > 0xFFFF) {
      // Beyond the first plane: the two halves of the pair, as Unicode keys.
      const char32_t v = c - 0x10000;
      const wchar_t high = wchar_t(0xD800 + (v >> 10)), low = wchar_t(0xDC00 + (v & 0x3FF));
      return send_unicode(high, true) && send_unicode(low, true) && send_unicode(low, false) &&
             send_unicode(high, false);
    }
    return send_unicode(wchar_t(c), true) && send_unicode(wchar_t(c), false);
  }

  bool type_dead_key(DeadKey key) override {
    int vk = 0, shift = 0;
    if (!key_for(accent_char(key), vk, shift) || !is_dead(vk, shift)) return false;
    return press_with(vk, shift);
  }

  bool character_key(char32_t c, bool down) override {
    int vk = 0, shift = 0;
    if (!key_for(c, vk, shift)) return false;
    return send_key(vk, down);
  }

  bool mouse_move(int x, int y) override { return SetCursorPos(x, y) != 0; }

  bool mouse_button(bool down) override {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    return SendInput(1, &in, sizeof in) == 1;
  }

 private:
  static std::string title_of(HWND w) {
    wchar_t buffer[512];
    const int n = GetWindowTextW(w, buffer, 512);
    return win32::utf8_from_wide(buffer, n > 0 ? n : 0);
  }

  static BOOL CALLBACK collect(HWND w, LPARAM param) {
    auto* out = reinterpret_cast<std::vector<DesktopWindow>*>(param);
    DesktopWindow d;
    d.id = reinterpret_cast<uintptr_t>(w);
    d.title = title_of(w);
    d.visible = IsWindowVisible(w) != 0;
    d.minimised = IsIconic(w) != 0;
    d.enabled = IsWindowEnabled(w) != 0;
    out->push_back(std::move(d));
    return TRUE;
  }
};

}  // namespace

std::unique_ptr<Desktop> make_desktop() {
  return std::make_unique<Win32Desktop>();
}

}  // namespace cantoria::platform
