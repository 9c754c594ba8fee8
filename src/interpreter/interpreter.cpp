#include "interpreter/interpreter.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "config/config.h"
#include "console/console.h"
#include "forms/startup.h"
#include "interpreter/dispatch.h"
#include "interpreter/file_slots.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/labels.h"
#include "interpreter/lists.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// What the run control says, by the name of its recorded message.
struct RunMessage {
  std::string_view key;
  std::string_view text;
};
constexpr RunMessage kRunMessages[] = {
    {"SCFIM", "Fim do script"},
    {"SCERREXE", "Erro de execução na linha "_cp},
};

std::string_view run_message_text(std::string_view key) {
  for (const RunMessage& m : kRunMessages)
    if (m.key == key) return m.text;
  return key;
}

}  // namespace

void interpreter_module_start(InterpreterRuntime& rt) {
  rt.interp.vars = VariableStore{};
  reset_interpreter(rt);
  rt.interp.debug_flag = false;
  rt.interp.quiet_end_flag = false;
  rt.line_input.shell_open = open_from_line_input;
}

void reset_interpreter(InterpreterRuntime& rt) {
  InterpreterState& st = rt.interp;
  st.current_line = 1;
  st.error_flag = false;
  st.last_command_word.clear();
  st.call_depth = 0;
  st.check_status = 0;
  st.vars.names.clear();
  st.vars.name_slots.clear();
  for (std::string& value : st.vars.values) value.clear();
  close_all_file_slots(rt);
  clear_lists(rt);
  st.stop_flag = true;
  delay_pumping(rt, 1);
  const DateParts date = get_date_parts(rt);
  const TimeParts time = get_time_parts(rt);
  st.start_day = date.day_of_week;
  st.start_time = ((time.hour * 60 + time.minute) * 60 + time.second) * 100 + time.hundredths;
}

void start_interpreter(InterpreterRuntime& rt, std::string_view program_name) {
  rt.program_name = std::string(program_name);
  const std::string message_dir = read_config_value(rt.config, "CANTORIA", "DIRCANTORIA");
  library_startup(rt, 0, message_dir);
  if (rt.quitting) return;  // the voice could not start
  console_clear(rt);
  console_set_title(rt, program_name);
}

bool add_script_line(InterpreterRuntime& rt, std::string_view text, int number) {
  if (number < 1 || number > kMaxScriptLines) return false;
  InterpreterState& st = rt.interp;
  try {
    if (static_cast<int>(st.script_lines.size()) < number) {
      st.script_lines.resize(number);
      st.decoded_lines.resize(number);
    }
    st.script_lines[number - 1].assign(text);
  } catch (const std::bad_alloc&) {
    return false;
  }
  st.decoded_lines[number - 1] = DecodedLine{};
  st.line_count = number;
  invalidate_labels(rt);
  return true;
}

RunResult run_script(InterpreterRuntime& rt) {
  InterpreterState& st = rt.interp;
  st.current_line = 1;
  st.error_flag = false;
  st.stop_flag = false;
  st.last_command_word.clear();
  st.call_depth = 0;
  st.check_status = 0;

  // A loop that never waits must still hear Control+Break, a closed window
  // and a termination signal: every few hundred lines the clock is read, and
  // the window is pumped when 10 ms have passed or a few thousand lines ran
  // (a clock that only moves at waits never passes the 10 ms).
  constexpr int kLinesBetweenClockReads = 256;
  constexpr int kClockReadsBetweenPumps = 16;
  constexpr uint64_t kPumpIntervalMs = 10;
  int lines_to_clock_read = kLinesBetweenClockReads;
  int clock_reads_to_pump = kClockReadsBetweenPumps;
  uint64_t last_pump_ms = console_now_ms(rt);

  try {
    while (st.current_line <= st.line_count && !st.stop_flag && !st.error_flag && !rt.quitting) {
      execute_stored_line(rt, st.current_line);
      if (!st.stop_flag && !st.error_flag) ++st.current_line;
      if (--lines_to_clock_read > 0) continue;
      lines_to_clock_read = kLinesBetweenClockReads;
      const uint64_t now = console_now_ms(rt);
      if (--clock_reads_to_pump > 0 && now - last_pump_ms < kPumpIntervalMs) continue;
      clock_reads_to_pump = kClockReadsBetweenPumps;
      last_pump_ms = now;
      pump_all_messages(rt);
    }
  } catch (const std::bad_alloc&) {
    // The line that wanted more memory than there is fails like any command
    // that fails; what it held is freed on the way here.
    st.error_flag = true;
    write_line_and_speak(rt, kOutOfMemory);
  } catch (const std::length_error&) {  // a text longer than the library allows
    st.error_flag = true;
    write_line_and_speak(rt, kOutOfMemory);
  }

  // The store is spent: a second run finds nothing.
  st.line_count = 0;
  st.script_lines.clear();
  st.decoded_lines.clear();
  invalidate_labels(rt);
  return RunResult{st.error_flag, st.current_line};
}

void say_run_message(InterpreterRuntime& rt, std::string_view key, int line_breaks) {
  const std::string_view text = run_message_text(key);
  console_write(rt, text);
  for (int i = 0; i < line_breaks; ++i) console_write(rt, "\r\n");
  if (message_exists(rt, key))
    play_message(rt, key);
  else
    speak(rt, text);
}

RunResult finish_run(InterpreterRuntime& rt) {
  const RunResult result = run_script(rt);
  // The program was ended from outside (window closed, Control+Break, no
  // more keys): its status and what it showed stay as they were then.
  if (rt.quitting) return result;
  // Set before any wait: the exit status must be right even if the program
  // is ended while it waits for Enter.
  rt.exit_status = result.failed ? 1 : 0;
  if (!result.failed) {
    if (!rt.interp.quiet_end_flag) {
      say_run_message(rt, "SCFIM", 1);
      wait_while_speaking(rt);
    }
    return result;
  }
  console_show(rt, static_cast<int>(platform::ShowState::Restore));
  say_run_message(rt, "SCERREXE", 0);
  write_number_and_speak(rt, result.line);
  console_write(rt, "\r\n");
  console_read_line(rt);
  return result;
}

}  // namespace cantoria
