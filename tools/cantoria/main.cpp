// The cantoria runner: runs a script file with the runtime. Its options
// and exit statuses are those of every program built on the runtime
// (runtime/launcher.h).

#include "platform/programs.h"
#include "runtime/launcher.h"

int main(int argc, char** argv) {
  // A peer that has gone must fail the write, not end the program.
  cantoria::platform::ignore_broken_pipe_signal();
  return cantoria::run_script_file_program({"cantoria", true, cantoria::kFullBuild}, argc, argv);
}
