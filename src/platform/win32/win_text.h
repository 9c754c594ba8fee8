// Names cross the seam as UTF-8 with "/" between folders; the system's
// wide entry points take UTF-16. Only the Windows files include this.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace cantoria::platform::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
// A native path for the system: "/" becomes "\" (some calls, such as the
// shell's and CreateProcess's program name, take only the latter).
std::wstring wide_path(std::string_view utf8_path);
// A path from the system: UTF-8 with "/" between folders, no trailing
// separator except after a drive ("C:/").
std::string path_from_system(std::wstring_view wide);

// The system's message for an error number, in UTF-8, without the line end.
std::string error_text(DWORD error);

// Closes a handle when it goes out of scope.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : h_(o.release()) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace cantoria::platform::win
