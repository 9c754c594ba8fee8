// The runner as the reduced build: the same runtime with the reduced
// build's rules, so scripts (and their golden runs) see what
// vidaria-light-reduced does.

#include "platform/programs.h"
#include "runtime/launcher.h"

int main(int argc, char** argv) {
  // A peer that has gone must fail the write, not end the program.
  cantoria::platform::ignore_broken_pipe_signal();
  return cantoria::run_script_file_program({"cantoria-reduced", true, cantoria::kReducedBuild}, argc, argv);
}
