// Interim start-up: nothing to bring up yet.
#include "console/startup.h"

namespace cantoria {

void library_module_start(Runtime&) {}
void library_startup(Runtime&, int, std::string_view) {}
void library_shutdown(Runtime&) {}

}  // namespace cantoria
