// The runner as the reduced build: the same runtime with the reduced
// build's rules, so scripts (and their golden runs) see what
// vidaria-light-reduced does.

#include "runtime/launcher.h"

int main(int argc, char** argv) {
  return cantoria::run_script_file_program({"cantoria-reduced", true, cantoria::kReducedBuild}, argc, argv);
}
