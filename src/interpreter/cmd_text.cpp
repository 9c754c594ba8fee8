// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_soma(Runtime& rt, std::string_view) { return command_not_available(rt, "SOMA"); }
bool cmd_subtrai(Runtime& rt, std::string_view) { return command_not_available(rt, "SUBTRAI"); }
bool cmd_multiplica(Runtime& rt, std::string_view) { return command_not_available(rt, "MULTIPLICA"); }
bool cmd_divide(Runtime& rt, std::string_view) { return command_not_available(rt, "DIVIDE"); }
bool cmd_concatena(Runtime& rt, std::string_view) { return command_not_available(rt, "CONCATENA"); }
bool cmd_copia(Runtime& rt, std::string_view) { return command_not_available(rt, "COPIA"); }
bool cmd_deleta(Runtime& rt, std::string_view) { return command_not_available(rt, "DELETA"); }
bool cmd_substitui(Runtime& rt, std::string_view) { return command_not_available(rt, "SUBSTITUI"); }
bool cmd_ansiparautf8(Runtime& rt, std::string_view) { return command_not_available(rt, "ANSIPARAUTF8"); }
bool cmd_utf8paraansi(Runtime& rt, std::string_view) { return command_not_available(rt, "UTF8PARAANSI"); }
bool cmd_codbase64(Runtime& rt, std::string_view) { return command_not_available(rt, "CODBASE64"); }
bool cmd_decodbase64(Runtime& rt, std::string_view) { return command_not_available(rt, "DECODBASE64"); }
bool cmd_adquoted(Runtime& rt, std::string_view) { return command_not_available(rt, "ADQUOTED"); }
bool cmd_removequoted(Runtime& rt, std::string_view) { return command_not_available(rt, "REMOVEQUOTED"); }
bool cmd_codarqbase64(Runtime& rt, std::string_view) { return command_not_available(rt, "CODARQBASE64"); }
bool cmd_decodarqbase64(Runtime& rt, std::string_view) { return command_not_available(rt, "DECODARQBASE64"); }

}  // namespace cantoria
