// Commands whose module is not built yet: each says so and fails.
#include "interpreter/handlers.h"

namespace cantoria {

bool cmd_tamarq(Runtime& rt, std::string_view) { return command_not_available(rt, "TAMARQ"); }
bool cmd_abre(Runtime& rt, std::string_view) { return command_not_available(rt, "ABRE"); }
bool cmd_fecha(Runtime& rt, std::string_view) { return command_not_available(rt, "FECHA"); }
bool cmd_checa(Runtime& rt, std::string_view) { return command_not_available(rt, "CHECA"); }
bool cmd_remove(Runtime& rt, std::string_view) { return command_not_available(rt, "REMOVE"); }
bool cmd_renomeia(Runtime& rt, std::string_view) { return command_not_available(rt, "RENOMEIA"); }
bool cmd_replica(Runtime& rt, std::string_view) { return command_not_available(rt, "REPLICA"); }
bool cmd_dir(Runtime& rt, std::string_view) { return command_not_available(rt, "DIR"); }
bool cmd_busca(Runtime& rt, std::string_view) { return command_not_available(rt, "BUSCA"); }

}  // namespace cantoria
