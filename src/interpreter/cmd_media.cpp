// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_midi(Runtime& rt, std::string_view) { return command_not_available(rt, "MIDI"); }
bool cmd_toca(Runtime& rt, std::string_view) { return command_not_available(rt, "TOCA"); }
bool cmd_mci(Runtime& rt, std::string_view) { return command_not_available(rt, "MCI"); }
bool cmd_imagem(Runtime& rt, std::string_view) { return command_not_available(rt, "IMAGEM"); }
bool cmd_handle(Runtime& rt, std::string_view) { return command_not_available(rt, "HANDLE"); }
bool cmd_mensagem(Runtime& rt, std::string_view) { return command_not_available(rt, "MENSAGEM"); }

}  // namespace cantoria
