// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_digita(Runtime& rt, std::string_view) { return command_not_available(rt, "DIGITA"); }
bool cmd_aciona(Runtime& rt, std::string_view) { return command_not_available(rt, "ACIONA"); }
bool cmd_clica(Runtime& rt, std::string_view) { return command_not_available(rt, "CLICA"); }
bool cmd_captura(Runtime& rt, std::string_view) { return command_not_available(rt, "CAPTURA"); }
bool cmd_transfere(Runtime& rt, std::string_view) { return command_not_available(rt, "TRANSFERE"); }
bool cmd_janela(Runtime& rt, std::string_view) { return command_not_available(rt, "JANELA"); }
bool cmd_msaa(Runtime& rt, std::string_view) { return command_not_available(rt, "MSAA"); }
bool cmd_sensor(Runtime& rt, std::string_view) { return command_not_available(rt, "SENSOR"); }

}  // namespace cantoria
