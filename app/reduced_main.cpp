// Vidaria-light, the reduced build: the same script and runtime with the
// reduced build's rules (config/build_variant.h).

#include "platform/programs.h"
#include "vidaria_program.h"

int main(int argc, char** argv) {
  // A peer that has gone must fail the write, not end the program.
  cantoria::platform::ignore_broken_pipe_signal();
  return vidaria::run_vidaria({"vidaria-light-reduced", false, cantoria::kReducedBuild}, argc, argv);
}
