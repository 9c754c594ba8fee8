// The desktop of the window system the program runs under: X11 when this
// build has it and a server answers, else one that can do nothing, so that
// the commands that need other windows can tell the user instead of failing.
#include <memory>

#include "platform/desktop.h"

#if defined(CANTORIA_HAVE_X11_DESKTOP)
#include "platform/x11/x11_desktop.h"
#endif

namespace cantoria::platform {
namespace {

class NoDesktop final : public Desktop {
 public:
  bool foreground_window(uintptr_t&) override { return false; }
};

}  // namespace

std::unique_ptr<Desktop> make_desktop() {
#if defined(CANTORIA_HAVE_X11_DESKTOP)
  if (auto desktop = make_x11_desktop()) return desktop;
#endif
  return std::make_unique<NoDesktop>();
}

}  // namespace cantoria::platform
