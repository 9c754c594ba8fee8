// LISTA: twenty named lists of texts, searched by the condition operator EM.
#include <string>

#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/lists.h"
#include "interpreter/scanner.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Searches the slots in order and returns the first used one whose name matches exactly, with case
// counting. Unused slots are passed over even if they still hold a name. Returns null when nothing
// matches.
ListRecord* find_record(InterpreterRuntime& rt, std::string_view name) {
  for (auto& list : rt.lists.slots)
    if (list.used && list.name == name) return &list;
  return nullptr;
}

// A name already in use is refused with a spoken message. Otherwise the first unused slot is taken
// and reset to used, with the given name and no items. When every slot is used, the limit message
// is spoken and nothing changes.
bool create_list(InterpreterRuntime& rt, const std::string& name) {
  if (find_record(rt, name)) {
    write_line_and_speak(rt, "A lista especificada já existe"_cp);
    return false;
  }
  for (auto& list : rt.lists.slots) {
    if (!list.used) {
      list = ListRecord{true, name, {}};
      return true;
    }
  }
  write_line_and_speak(rt, "Muitas listas no programa (máximo 20)"_cp);
  return false;
}

// Reads a zero-based position and then the variable that receives the item. For example, with
// three items, position 2 gives the third one, while 3 or -1 fails and leaves the variable
// unchanged.
bool item_at(InterpreterRuntime& rt, ListRecord& list, std::string_view rest) {
  std::string position_text;
  int32_t position;
  VarSlot slot;
  if (!read_value(rt, rest, position_text) || !to_integer(position_text, position)) return false;
  if (!read_variable(rt, rest, slot)) return false;
  if (position < 0 || static_cast<size_t>(position) >= list.items.size()) return false;
  variable(rt, slot) = list.items[static_cast<size_t>(position)];
  return true;
}

// Only the first item equal to the value, ignoring case, is removed. The size test skips the
// upper-casing when the lengths differ. Returns false when no item matches.
bool delete_item(InterpreterRuntime& rt, ListRecord& list, std::string_view rest) {
  std::string value;
  if (!read_value(rt, rest, value) || !rest.empty()) return false;
  const std::string wanted = to_upper(value);
  for (auto it = list.items.begin(); it != list.items.end(); ++it) {
    if (it->size() == wanted.size() && to_upper(*it) == wanted) {
      list.items.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace

// The list name comes first, then one keyword. CRIA and APAGA must end the line. APAGA overwrites
// the slot with a default-constructed record.
bool cmd_lista(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  std::string name;
  if (!read_list_name(rest, name)) return false;
  rest = trim(rest);
  if (read_keyword(rest, "CRIA")) return rest.empty() && create_list(rt, name);
  if (read_keyword(rest, "APAGA")) {
    ListRecord* list = find_record(rt, name);
    if (!rest.empty() || !list) return false;
    *list = ListRecord{};
    return true;
  }
  // Looked up once for the remaining keywords. Each one fails on a missing list before it reads
  // anything more.
  ListRecord* list = find_record(rt, name);
  if (read_keyword(rest, "TAMANHO")) {
    VarSlot slot;
    if (!list || !read_variable(rt, rest, slot)) return false;
    variable(rt, slot) = std::to_string(list->items.size());
    return true;
  }
  if (read_keyword(rest, "ITEM")) return list && item_at(rt, *list, rest);
  // Appends at the end. Duplicates are kept, and DELETA later removes the earliest one.
  if (read_keyword(rest, "ADICIONA")) {
    std::string value;
    if (!list || !read_value(rt, rest, value)) return false;
    list->items.push_back(std::move(value));
    return true;
  }
  if (read_keyword(rest, "DELETA")) return list && delete_item(rt, *list, rest);
  return false;
}

}  // namespace cantoria
