// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_seja(Runtime& rt, std::string_view) { return command_not_available(rt, "SEJA"); }
bool cmd_debug(Runtime& rt, std::string_view) { return command_not_available(rt, "DEBUG"); }
bool cmd_randomiza(Runtime& rt, std::string_view) { return command_not_available(rt, "RANDOMIZA"); }

}  // namespace cantoria
