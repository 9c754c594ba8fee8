// The whole of vidaria-light's main, for each build of the program.
#pragma once

#include "runtime/launcher.h"

namespace vidaria {

int run_vidaria(const cantoria::LaunchProgram& program, int argc, char** argv);

}  // namespace vidaria
