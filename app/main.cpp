// Vidaria-light, the full build.

#include "vidaria_program.h"

int main(int argc, char** argv) {
  return vidaria::run_vidaria({"vidaria-light", false, cantoria::kFullBuild}, argc, argv);
}
