#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/program_output.h"
#include "platform/win32/win_text.h"

namespace cantoria::platform {

namespace {

// The system handle under a C stream; null when there is none (a program
// of the window subsystem started without streams gets descriptors that
// lead nowhere).
HANDLE stream_handle(std::FILE* stream) {
  if (!stream) return nullptr;
  const int fd = _fileno(stream);
  if (fd < 0) return nullptr;
  const intptr_t h = _get_osfhandle(fd);
  if (h == -1 || h == -2 || h == 0) return nullptr;
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace

bool write_program_text(std::FILE* stream, std::string_view utf8) {
  HANDLE handle = stream_handle(stream);
  if (!handle) return false;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::fflush(stream);
    // Line ends as the console shows them.
    std::wstring wide = win::widen(utf8);
    std::wstring text;
    text.reserve(wide.size() + 8);
    for (wchar_t c : wide) {
      if (c == L'\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
      text += c;
    }
    size_t done = 0;
    while (done < text.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      if (!WriteConsoleW(handle, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() || utf8.empty();
}

void show_program_message(std::string_view title, std::string_view utf8) {
  MessageBoxW(nullptr, win::widen(utf8).c_str(), win::widen(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace cantoria::platform
