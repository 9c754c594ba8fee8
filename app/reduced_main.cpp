// Vidaria-light, the reduced build: the same script and runtime with the
// reduced build's rules (config/build_variant.h).

#include "vidaria_program.h"

int main(int argc, char** argv) {
  return vidaria::run_vidaria({"vidaria-light-reduced", false, cantoria::kReducedBuild}, argc, argv);
}
