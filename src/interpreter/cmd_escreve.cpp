// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_escreve(Runtime& rt, std::string_view) { return command_not_available(rt, "ESCREVE"); }
bool cmd_fala(Runtime& rt, std::string_view) { return command_not_available(rt, "FALA"); }

}  // namespace cantoria
