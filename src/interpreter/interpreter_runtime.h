// The part of the runtime the interpreter sees: everything below it plus
// the script store, variables, file slots and lists.
#pragma once

#include <string>
#include <vector>

#include "automation/accessibility.h"
#include "automation/automation_state.h"
#include "forms/forms_runtime.h"
#include "interpreter/file_slots.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/lists.h"
#include "net/net.h"

namespace cantoria {

struct InterpreterRuntime : FormsRuntime {
  using FormsRuntime::FormsRuntime;

  std::string program_name;         // as given to start_interpreter
  std::vector<std::string> params;  // what SEJA x PARAMS sees (Windows-1252)

  InterpreterState interp;
  FileSlots files;
  Lists lists;
  net::NetState net;
  AutomationState automation;
  AccessibilityState access;
};

}  // namespace cantoria
