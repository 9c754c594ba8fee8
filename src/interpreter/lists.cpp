#include "interpreter/lists.h"

#include "runtime/runtime.h"

namespace cantoria {

const std::vector<std::string>* find_list(const Runtime& rt, std::string_view name) {
  for (const auto& list : rt.lists.slots)
    if (list.used && list.name == name) return &list.items;
  return nullptr;
}

void clear_lists(Runtime& rt) {
  for (auto& list : rt.lists.slots) list = ListRecord{};
}

}  // namespace cantoria
