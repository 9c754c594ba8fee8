// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_cmd(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "CMD"); }
bool cmd_executa(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "EXECUTA"); }
bool cmd_existeprog(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "EXISTEPROG"); }

}  // namespace cantoria
