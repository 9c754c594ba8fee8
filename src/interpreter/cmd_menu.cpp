// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_menu(Runtime& rt, std::string_view) { return command_not_available(rt, "MENU"); }

}  // namespace cantoria
