// Reaching outside the interpreter: starting programs, asking whether one
// runs, and running a command held in a value.
#include <string>

#include "automation/programs.h"
#include "interpreter/dispatch.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"

namespace cantoria {

// The trailing '&'s choose the mode; blanks may stand between them, since
// the text is trimmed after each one is taken.
bool cmd_executa(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  int ampersands = 0;
  while (!rest.empty() && rest.back() == '&') {
    rest.remove_suffix(1);
    rest = trim(rest);
    ++ampersands;
  }
  std::string value;
  if (!read_value(rt, rest, value) || !trim(rest).empty()) return false;
  return execute_program(rt, rt.automation, value, launch_mode_for(ampersands));
}

bool cmd_existeprog(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  std::string name;
  VarSlot target = 0;
  if (!read_value(rt, rest, name) || !read_variable(rt, rest, target)) return false;
  const bool running = program_running(rt.automation, trim(name));
  variable(rt, target).assign(1, running ? '1' : '0');
  return true;
}

bool open_from_line_input(FormsRuntime& forms, const std::string& program, const std::string& parameter) {
  // Installed by interpreter_module_start, so the runtime is always the
  // interpreter's.
  InterpreterRuntime& rt = static_cast<InterpreterRuntime&>(forms);
  return launch_program(rt, rt.automation, program, parameter);
}

bool cmd_cmd(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  std::string line;
  if (!read_value(rt, rest, line) || !trim(rest).empty()) return false;
  return execute_line(rt, line, true);
}

}  // namespace cantoria
