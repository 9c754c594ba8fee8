// The terminal backend on given descriptors (the runner uses the standard
// streams or /dev/tty; tests use a pseudo-terminal).
#pragma once

#include <string>

#include "platform/platform.h"

namespace cantoria::platform {

// Fills the platform with a window drawn on the terminal `in_fd`/`out_fd`
// (the same terminal; descriptors above 2 are closed with the window).
bool create_terminal_platform_on(Platform& p, int in_fd, int out_fd, std::string& error);

}  // namespace cantoria::platform
