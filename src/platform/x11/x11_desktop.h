// The desktop of an X server (see platform/desktop.h).
#pragma once

#include <memory>

#include "platform/desktop.h"

namespace cantoria::platform {

// Null when no X server answers at $DISPLAY.
std::unique_ptr<Desktop> make_x11_desktop();

}  // namespace cantoria::platform
