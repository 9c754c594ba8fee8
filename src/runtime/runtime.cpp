/*
 * Ends a run: exit hooks last-added first, both standard streams flushed, then the exit status.
 */
#include "runtime/runtime.h"

#include <cstdio>

namespace cantoria {

int finish_program(Runtime& rt) {
  auto hooks = std::move(rt.exit_hooks);
  rt.exit_hooks.clear();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  std::fflush(stdout);
  std::fflush(stderr);
  return rt.exit_status;
}

}  // namespace cantoria
