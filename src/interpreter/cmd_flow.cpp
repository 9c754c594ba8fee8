// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_desvia(Runtime& rt, std::string_view) { return command_not_available(rt, "DESVIA"); }
bool cmd_se(Runtime& rt, std::string_view) { return command_not_available(rt, "SE"); }
bool cmd_senao(Runtime& rt, std::string_view) { return command_not_available(rt, "SENAO"); }
bool cmd_enquanto(Runtime& rt, std::string_view) { return command_not_available(rt, "ENQUANTO"); }
bool cmd_repete(Runtime& rt, std::string_view) { return command_not_available(rt, "REPETE"); }
bool cmd_fim(Runtime& rt, std::string_view) { return command_not_available(rt, "FIM"); }
bool cmd_termina(Runtime& rt, std::string_view) { return command_not_available(rt, "TERMINA"); }
bool cmd_chama(Runtime& rt, std::string_view) { return command_not_available(rt, "CHAMA"); }
bool cmd_retorna(Runtime& rt, std::string_view) { return command_not_available(rt, "RETORNA"); }

}  // namespace cantoria
