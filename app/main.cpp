// Vidaria-light, the full build.

#include "platform/programs.h"
#include "vidaria_program.h"

int main(int argc, char** argv) {
  // A peer that has gone must fail the write, not end the program.
  cantoria::platform::ignore_broken_pipe_signal();
  return vidaria::run_vidaria({"vidaria-light", false, cantoria::kFullBuild}, argc, argv);
}
