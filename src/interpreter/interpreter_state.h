// Interpreter state: script store, run flags, call stack, variables.
#pragma once

namespace cantoria {

struct InterpreterState {};

}  // namespace cantoria
