// The twenty named lists of the script language (LISTA), searched by the
// condition operator EM.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cantoria {

struct InterpreterRuntime;

struct ListRecord {
  bool used = false;
  std::string name;  // compared exactly: case and blanks count
  std::vector<std::string> items;
};

struct Lists {
  std::array<ListRecord, 20> slots;
};

// The items of the list with this name, or null when there is none.
const std::vector<std::string>* find_list(const InterpreterRuntime& rt, std::string_view name);
void clear_lists(InterpreterRuntime& rt);

}  // namespace cantoria
