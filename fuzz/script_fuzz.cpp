// Script lines and expressions from any source: each input line runs as a
// line of a program, and the whole input is also read as an expression.
// Commands that reach files, programs, the network, the desktop or media
// are never run, so the search only ever touches values, the grid and keys:
// a line naming any of their words (anywhere, in any case) is skipped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "interpreter/dispatch.h"
#include "interpreter/expression.h"
#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "platform/headless/headless.h"
#include "private_folder.h"
#include "runtime/runtime.h"
#include "text/literal.h"

namespace {

using namespace cantoria;
using namespace cantoria::literals;

// The commands whose effects stay inside the runtime.
constexpr std::string_view kContained[] = {
    "SEJA",         "DEBUG",        "RANDOMIZA", "DESVIA",      "SE",       "SENAO",
    "SENÃO"_cp,     "ENQUANTO",     "REPETE",    "FIM",         "CHAMA",    "RETORNA",
    "ESCREVE",      "LE",           "LÊ"_cp,     "TELA",        "COR",      "FUNDO",
    "BIPA",         "TITULO",       "TÍTULO"_cp, "ESPERA",      "SOMA",     "SUBTRAI",
    "MULTIPLICA",   "DIVIDE",       "CONCATENA", "COPIA",       "DELETA",   "SUBSTITUI",
    "ANSIPARAUTF8", "UTF8PARAANSI", "CODBASE64", "DECODBASE64", "ADQUOTED", "REMOVEQUOTED",
};

bool contained(std::string_view word) {
  for (std::string_view w : kContained)
    if (w == word) return true;
  return false;
}

// Whether the line could reach a command outside the list above: the words
// of such commands are searched for as parts of the upper-cased line, so a
// word glued to others (as the rest of a one-line SE may be) is found too.
bool safe_line(std::string_view line) {
  const std::string upper = to_upper(line);
  for (const CommandEntry& e : command_table())
    if (!contained(e.word) && upper.find(e.word) != std::string::npos) return false;
  return true;
}

std::unique_ptr<Runtime>& slot() {
  static std::unique_ptr<Runtime> rt;
  return rt;
}

Runtime& runtime() {
  std::unique_ptr<Runtime>& rt = slot();
  // A line that waited for a key with none left ended the program: start anew.
  if (!rt || rt->quitting) {
    rt.reset();
    rt = std::make_unique<Runtime>(platform::make_headless_platform({.fast_clock = true}));
    rt->config.file_override = fuzzing::private_empty_file("Sonara.ini");
    console_module_start(*rt);
  }
  interpreter_module_start(*rt);
  return *rt;
}

// Values may grow by the square of the input within one line (SUBSTITUI);
// beyond this the search would only measure the allocator.
constexpr size_t kValueLimit = 4096;

bool values_small(InterpreterRuntime& rt) {
  for (int slot = 0; slot < 127; ++slot)
    if (variable(rt, static_cast<VarSlot>(slot)).size() > kValueLimit) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Runtime& rt = runtime();

  std::string_view expression = input;
  int32_t value = 0;
  if (evaluate_expression(rt, expression, value) && expression.size() > input.size()) __builtin_trap();

  size_t start = 0;
  for (int lines = 0; lines < 16 && start < input.size() && !rt.quitting; ++lines) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;
    if (!safe_line(line)) continue;
    execute_line(rt, line);
    if (!values_small(rt)) break;
  }
  return 0;
}
