// Library start-up and shut-down: the magnifier, the speed settings, the
// diphone voice, the letters folder and the optional speech server, in that
// order.
#pragma once

#include <string_view>

namespace cantoria {

struct FormsRuntime;

// Library module start: flags and the legacy lookup on.
void library_module_start(FormsRuntime& rt);
// speed 0: from the configuration. Ends the program (console_quit) when the
// diphone voice cannot be loaded.
void library_startup(FormsRuntime& rt, int speed, std::string_view message_dir);
void library_shutdown(FormsRuntime& rt);

}  // namespace cantoria
