// Program entry and run control: the script store, the run loop and what
// the system says when a run ends.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/literal.h"

namespace cantoria {

struct InterpreterRuntime;

inline constexpr int kMaxScriptLines = 500000;
// The longest value a variable takes, and so the longest line read from a
// file or a connection: what comes from outside cannot take all the memory.
inline constexpr size_t kMaxValueBytes = size_t{64} << 20;
// Said when a command would pass that bound or the memory runs out; the
// command fails.
inline constexpr std::string_view kValueTooLong = "Texto longo demais: o limite é de 64 MB"_cpv;
inline constexpr std::string_view kOutOfMemory = "Memória insuficiente"_cpv;

struct RunResult {
  bool failed = false;
  int line = 0;  // current_line at the end
};

// Interpreter module start: empty variable table, reset_interpreter.
void interpreter_module_start(InterpreterRuntime& rt);
// One-time start-up before any line is added (reads DIRCANTORIA, starts the
// library, clears the console, titles the window).
void start_interpreter(InterpreterRuntime& rt, std::string_view program_name);
// Stores text as line `number`; false when number is outside 1..kMaxScriptLines
// or the memory runs out.
bool add_script_line(InterpreterRuntime& rt, std::string_view text, int number);
RunResult run_script(InterpreterRuntime& rt);
// run_script, then the end message (and the wait for Enter after a failure).
// Sets rt.exit_status to 1 after a failure, 0 otherwise, before any wait.
RunResult finish_run(InterpreterRuntime& rt);
void reset_interpreter(InterpreterRuntime& rt);
void say_run_message(InterpreterRuntime& rt, std::string_view key, int line_breaks);

}  // namespace cantoria
