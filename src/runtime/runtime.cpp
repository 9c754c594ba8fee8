#include "runtime/runtime.h"

#include <cstdio>
#include <cstdlib>

namespace cantoria {

void transcript_add(Transcript& t, std::string_view kind, std::string_view text) {
  if (!t.enabled) return;
  std::string line(kind);
  if (!text.empty()) {
    line += ' ';
    line += text;
  }
  t.lines.push_back(std::move(line));
}

void terminate_program(Runtime& rt) {
  auto hooks = std::move(rt.exit_hooks);
  rt.exit_hooks.clear();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(rt.exit_status);
}

}  // namespace cantoria
