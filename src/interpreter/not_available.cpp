#include <string>

#include "interpreter/handlers.h"
#include "speech/front_end.h"
#include "interpreter/interpreter_runtime.h"

namespace cantoria {

bool command_not_available(InterpreterRuntime& rt, std::string_view word) {
  write_line_and_speak(rt, "Comando ainda não disponível: " + std::string(word));
  return false;
}

}  // namespace cantoria
