// Labels: a line whose very first character is '@' names the rest of the
// line, exactly as stored (trailing blanks included), compared upper-cased.
// A label line indented by blanks is never found.
#pragma once

#include <string_view>

namespace cantoria {

struct InterpreterRuntime;

// Sets current_line to the first line that defines the label (so the run
// continues after it); fails without touching current_line when there is none.
bool find_label(InterpreterRuntime& rt, std::string_view name);
// The first line defining the label (upper-cased name), or 0.
int label_line(InterpreterRuntime& rt, std::string_view name);
// Lines were added: the index is rebuilt on the next search.
void invalidate_labels(InterpreterRuntime& rt);

}  // namespace cantoria
