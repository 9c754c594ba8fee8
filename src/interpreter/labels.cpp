// Jumps search the store by name; on long scripts a linear scan per jump is
// too slow, so the first line of every label is indexed once, after the lines
// are in place. The first definition of a name wins, as a scan from line 1 would.
#include "interpreter/labels.h"

#include "interpreter/scanner.h"
#include "interpreter/interpreter_runtime.h"

namespace cantoria {
namespace {

void build_index(InterpreterState& st) {
  st.labels.first_line.clear();
  for (int n = 1; n <= st.line_count; ++n) {
    const std::string& line = st.script_lines[n - 1];
    if (!line.empty() && line[0] == '@')
      st.labels.first_line.emplace(to_upper(std::string_view(line).substr(1)), n);
  }
  st.labels.valid = true;
}

}  // namespace

int label_line(InterpreterRuntime& rt, std::string_view name) {
  InterpreterState& st = rt.interp;
  if (!st.labels.valid) build_index(st);
  const auto it = st.labels.first_line.find(to_upper(name));
  return it == st.labels.first_line.end() ? 0 : it->second;
}

bool find_label(InterpreterRuntime& rt, std::string_view name) {
  const int line = label_line(rt, name);
  if (line == 0) return false;
  rt.interp.current_line = line;
  return true;
}

void invalidate_labels(InterpreterRuntime& rt) {
  rt.interp.labels.valid = false;
  rt.interp.labels.first_line.clear();
}

}  // namespace cantoria
