// The one object that owns all state of a running system.
//
// There are no mutable globals: every module keeps its state in a plain
// struct, and each layer's part of the runtime derives from the layer below
// (console, sound, Brisa, speech, forms, interpreter), so an operation takes the part it
// works on (as a Lua function takes its lua_State); the Runtime is all of
// them plus what main needs at the end. Tests build a fresh Runtime per case.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/interpreter_runtime.h"

namespace cantoria {

struct Runtime : InterpreterRuntime {
  using InterpreterRuntime::InterpreterRuntime;

  // Run by main when the program has ended, however it ended, last added first.
  std::vector<std::function<void()>> exit_hooks;
};

// Runs the exit hooks (last added first) and gives the status main returns.
int finish_program(Runtime& rt);

}  // namespace cantoria
