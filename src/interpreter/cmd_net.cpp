// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

// Ignores its arguments and returns whatever command_not_available gives for INTERNET. The lines
// below do the same, each with its own command name.
bool cmd_internet(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "INTERNET"); }
bool cmd_conecta(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "CONECTA"); }
bool cmd_ativassl(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "ATIVASSL"); }
bool cmd_serve(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "SERVE"); }
bool cmd_ip(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "IP"); }
bool cmd_http(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "HTTP"); }
bool cmd_trazdarede(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "TRAZDAREDE"); }

}  // namespace cantoria
