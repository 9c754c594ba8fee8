// Jumps, routines, the conditional block and the loops. Blocks have no form
// in memory: their marker lines are found by scanning the store each time a
// block is entered, left or skipped, so these scans decide which FIM belongs
// to which block.
#include <string>

#include "interpreter/conditions.h"
#include "interpreter/dispatch.h"
#include "interpreter/handlers.h"
#include "interpreter/labels.h"
#include "interpreter/scanner.h"
#include "interpreter/interpreter_runtime.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

const std::string& line_text(const InterpreterState& st, int n) {
  return st.script_lines[n - 1];
}

// Trimmed, upper-cased, every run of blanks shortened to one: the form in
// which block markers are recognised when skipping forward.
std::string normalised_line(std::string_view line) {
  const std::string upper = to_upper(trim(line));
  std::string out;
  out.reserve(upper.size());
  for (char c : upper)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// Trimmed and upper-cased up to the first blank; a line without a blank has
// no first word.
std::string first_word(std::string_view line) {
  line = trim(line);
  const size_t blank = line.find(' ');
  return blank == std::string_view::npos ? std::string() : to_upper(line.substr(0, blank));
}

// Continues after the first following line that is exactly `marker`; with
// none the run ends normally.
void skip_to_marker(InterpreterState& st, std::string_view marker) {
  for (int n = st.current_line + 1; n <= st.line_count; ++n) {
    if (normalised_line(line_text(st, n)) == marker) {
      st.current_line = n;
      return;
    }
  }
  st.current_line = st.line_count + 1;
}

// The nearest line above current_line whose first word is `word`, or 0.
int find_head_above(const InterpreterState& st, std::string_view word) {
  for (int n = st.current_line - 1; n >= 1; --n)
    if (first_word(line_text(st, n)) == word) return n;
  return 0;
}

// A block SE: a condition that parses with nothing after it. The condition is
// parsed in the line's own spelling (list names keep their case).
bool is_block_se(InterpreterRuntime& rt, std::string_view line) {
  line = trim(line);
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  rt.interp.scanning_markers = true;
  const ConditionResult c = evaluate_condition(rt, line.substr(blank + 1));
  rt.interp.scanning_markers = false;
  return c.parsed && c.rest.empty();
}

// Continues after the FIM SE of the current block, or after its SENÃO;
// nested block SEs are counted.
void skip_false_block(InterpreterRuntime& rt) {
  InterpreterState& st = rt.interp;
  int depth = 1;
  for (int n = st.current_line + 1; n <= st.line_count; ++n) {
    const std::string& line = line_text(st, n);
    const std::string norm = normalised_line(line);
    if (norm.starts_with("SE ")) {
      if (is_block_se(rt, line)) ++depth;
    } else if (norm == "FIM SE") {
      if (--depth == 0) {
        st.current_line = n;
        return;
      }
    } else if (depth == 1 && (norm == "SENAO" || norm == "SENÃO"_cp)) {
      st.current_line = n;
      return;
    }
  }
  st.current_line = st.line_count + 1;
}

// "@name" (no blank in it) or one value holding the name.
bool read_jump_target(InterpreterRuntime& rt, std::string_view args, std::string& name) {
  if (!args.empty() && args[0] == '@') {
    name.assign(args.substr(1));
    return name.find(' ') == std::string::npos;
  }
  return read_value(rt, args, name) && args.empty();
}

// One step of a counted loop: the counter becomes counter + 1; past the
// limit (read anew each time) the body is skipped.
bool repete_step(InterpreterRuntime& rt, VarSlot counter, int32_t current, std::string_view rest) {
  std::string limit_text;
  int32_t limit;
  if (!read_value(rt, rest, limit_text) || !to_integer(limit_text, limit)) return false;
  // In 64 bits, so that a counter at the top of the range ends the loop.
  const int64_t next = static_cast<int64_t>(current) + 1;
  variable(rt, counter) = std::to_string(next);
  if (limit < next) skip_to_marker(rt.interp, "FIM REPETE");
  return true;
}

}  // namespace

bool cmd_desvia(InterpreterRuntime& rt, std::string_view args) {
  std::string name;
  return read_jump_target(rt, args, name) && find_label(rt, name);
}

bool cmd_chama(InterpreterRuntime& rt, std::string_view args) {
  std::string name;
  if (!read_jump_target(rt, args, name)) return false;
  InterpreterState& st = rt.interp;
  if (st.call_depth >= kMaxCallDepth) {
    write_line_and_speak(rt, "Muitas chamadas sem retorno");
    return false;
  }
  st.call_stack[st.call_depth++] = st.current_line;
  return find_label(rt, name);
}

bool cmd_retorna(InterpreterRuntime& rt, std::string_view args) {
  if (!args.empty()) return false;
  InterpreterState& st = rt.interp;
  if (st.call_depth == 0) {
    write_line_and_speak(rt, "Retorno sem chamada");
    return false;
  }
  st.current_line = st.call_stack[--st.call_depth];
  return true;
}

bool cmd_termina(InterpreterRuntime& rt, std::string_view args) {
  rt.interp.stop_flag = true;
  rt.interp.quiet_end_flag = to_upper(args) == "MUDO";
  return true;
}

bool cmd_se(InterpreterRuntime& rt, std::string_view args) {
  const ConditionResult c = evaluate_condition(rt, args);
  if (!c.parsed) return false;
  if (!c.rest.empty()) return c.holds ? execute_line(rt, c.rest, true) : true;
  if (!c.holds) skip_false_block(rt);
  return true;
}

// Reached while the true part runs: the else part is skipped up to the first
// FIM SE below, without counting nested blocks.
bool cmd_senao(InterpreterRuntime& rt, std::string_view args) {
  if (!args.empty()) return false;
  skip_to_marker(rt.interp, "FIM SE");
  return true;
}

bool cmd_fim(InterpreterRuntime& rt, std::string_view args) {
  if (args.empty()) return false;
  const std::string what = to_upper(args);
  InterpreterState& st = rt.interp;
  if (what == "ENQUANTO") {
    const int head = find_head_above(st, "ENQUANTO");
    if (head == 0) return false;
    st.current_line = head - 1;  // the ENQUANTO line runs again and re-tests
    return true;
  }
  if (what == "REPETE") {
    const int head = find_head_above(st, "REPETE");
    if (head == 0) return false;
    st.current_line = head;
    const std::string head_line = to_upper(trim(line_text(st, head)));
    std::string_view rest = std::string_view(head_line).substr(head_line.find(' ') + 1);
    VarSlot counter;
    int32_t current;
    if (!read_variable(rt, rest, counter) || !to_integer(variable(rt, counter), current)) return false;
    return repete_step(rt, counter, current, rest);
  }
  return true;  // FIM SE, and any other argument, does nothing
}

bool cmd_enquanto(InterpreterRuntime& rt, std::string_view args) {
  const ConditionResult c = evaluate_condition(rt, args);
  if (!c.parsed) return false;
  if (!c.holds) skip_to_marker(rt.interp, "FIM ENQUANTO");
  return true;
}

bool cmd_repete(InterpreterRuntime& rt, std::string_view args) {
  VarSlot counter;
  if (!read_variable(rt, args, counter) || args.empty()) return false;
  return repete_step(rt, counter, 0, args);
}

}  // namespace cantoria
