// Waits measured by the program's clock, safe from the clock's steps.
#pragma once

#include <cstdint>

namespace cantoria {

struct ConsoleRuntime;

// The time left of a wait of `ms` milliseconds from now. A clock that steps
// back counts as no time passing, so it never lengthens a wait; a step
// forward counts as time passed, and the wait ends.
class WaitTimer {
 public:
  WaitTimer(ConsoleRuntime& rt, uint64_t ms);
  uint64_t left();  // 0 once the time is over

 private:
  ConsoleRuntime& rt_;
  uint64_t last_;
  uint64_t left_;
};

}  // namespace cantoria
