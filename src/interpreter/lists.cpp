/*
 * Looks up and clears the runtime's fixed array of named lists; a lookup returns the items of the
 * first used slot whose name matches exactly.
 */
#include "interpreter/lists.h"

#include "interpreter/interpreter_runtime.h"

namespace cantoria {

const std::vector<std::string>* find_list(const InterpreterRuntime& rt, std::string_view name) {
  for (const auto& list : rt.lists.slots)
    if (list.used && list.name == name) return &list.items;
  return nullptr;
}

void clear_lists(InterpreterRuntime& rt) {
  // A fresh record drops name, items and the used flag, so find_list returns null for every name
  // afterwards.
  for (auto& list : rt.lists.slots) list = ListRecord{};
}

}  // namespace cantoria
