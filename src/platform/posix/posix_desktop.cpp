// The foreground window as window managers publish it (the EWMH property
// _NET_ACTIVE_WINDOW on the root window). Without a display, or under a
// window manager that does not publish it, nobody can tell.
#include <memory>

#include "platform/desktop.h"

#if defined(CANTORIA_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace cantoria::platform {
namespace {

class NoDesktop final : public Desktop {
 public:
  bool foreground_window(uintptr_t&) override { return false; }
};

#if defined(CANTORIA_HAVE_X11)
class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(Display* display)
      : display_(display), active_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)) {}
  ~X11Desktop() override { XCloseDisplay(display_); }

  bool foreground_window(uintptr_t& window) override {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display_, DefaultRootWindow(display_), active_, 0, 1, False, XA_WINDOW,
                                      &type, &format, &count, &after, &data);
    const bool known = rc == Success && type == XA_WINDOW && format == 32 && count == 1 && data;
    if (known) window = static_cast<uintptr_t>(*reinterpret_cast<const unsigned long*>(data));
    if (data) XFree(data);
    return known;
  }

 private:
  Display* display_;
  Atom active_;
};
#endif

}  // namespace

std::unique_ptr<Desktop> make_desktop() {
#if defined(CANTORIA_HAVE_X11)
  if (Display* display = XOpenDisplay(nullptr)) return std::make_unique<X11Desktop>(display);
#endif
  return std::make_unique<NoDesktop>();
}

}  // namespace cantoria::platform
