// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_midi(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "MIDI"); }
bool cmd_toca(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "TOCA"); }
bool cmd_mci(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "MCI"); }
bool cmd_imagem(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "IMAGEM"); }
bool cmd_handle(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "HANDLE"); }
bool cmd_mensagem(InterpreterRuntime& rt, std::string_view) { return command_not_available(rt, "MENSAGEM"); }

}  // namespace cantoria
