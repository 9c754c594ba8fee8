// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_le(Runtime& rt, std::string_view) { return command_not_available(rt, "LE"); }
bool cmd_tela(Runtime& rt, std::string_view) { return command_not_available(rt, "TELA"); }
bool cmd_cor(Runtime& rt, std::string_view) { return command_not_available(rt, "COR"); }
bool cmd_fundo(Runtime& rt, std::string_view) { return command_not_available(rt, "FUNDO"); }
bool cmd_bipa(Runtime& rt, std::string_view) { return command_not_available(rt, "BIPA"); }
bool cmd_soletra(Runtime& rt, std::string_view) { return command_not_available(rt, "SOLETRA"); }
bool cmd_falahora(Runtime& rt, std::string_view) { return command_not_available(rt, "FALAHORA"); }
bool cmd_titulo(Runtime& rt, std::string_view) { return command_not_available(rt, "TITULO"); }
bool cmd_espera(Runtime& rt, std::string_view) { return command_not_available(rt, "ESPERA"); }
bool cmd_observa(Runtime& rt, std::string_view) { return command_not_available(rt, "OBSERVA"); }

}  // namespace cantoria
