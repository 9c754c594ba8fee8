// The cantoria runner: runs a script file with the runtime. Its options
// and exit statuses are those of every program built on the runtime
// (runtime/launcher.h).

#include "runtime/launcher.h"

int main(int argc, char** argv) {
  return cantoria::run_script_file_program({"cantoria", true, cantoria::kFullBuild}, argc, argv);
}
