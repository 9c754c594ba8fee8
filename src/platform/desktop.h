// The other windows of the desktop, as far as the program needs them now:
// which window the user is working in.
#pragma once

#include <cstdint>
#include <memory>

namespace cantoria::platform {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The window that has the user's attention, in the terms of
  // Window::native_handle(); false when no window system can tell.
  virtual bool foreground_window(uintptr_t& window) = 0;
};

// The window system's desktop when one is reachable, else one that never
// knows (foreground_window always false).
std::unique_ptr<Desktop> make_desktop();

}  // namespace cantoria::platform
