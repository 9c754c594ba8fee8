/*
 * Announces on screen and by voice that a command word is not available yet, then reports failure.
 */
#include <string>

#include "interpreter/handlers.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {

bool command_not_available(Runtime& rt, std::string_view word) {
  write_line_and_speak(rt, "Comando ainda não disponível: "_cp + std::string(word));
  return false;
}

}  // namespace cantoria
