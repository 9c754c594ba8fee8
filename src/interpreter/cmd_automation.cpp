// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

// Each handler ignores its argument text and returns whatever command_not_available gives for the
// command's own name; nothing else in the runtime is touched.
bool cmd_digita(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "DIGITA"); }
bool cmd_aciona(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "ACIONA"); }
bool cmd_clica(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "CLICA"); }
bool cmd_captura(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "CAPTURA"); }
bool cmd_transfere(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "TRANSFERE"); }
bool cmd_janela(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "JANELA"); }
bool cmd_msaa(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "MSAA"); }
bool cmd_sensor(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "SENSOR"); }

}  // namespace cantoria
