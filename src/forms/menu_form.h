// The menu form: a spoken selection list drawn in a rectangle of the console
// grid, one item per row, scrolled so the current item stays visible. The
// current item is spoken as the user moves onto it; items can be marked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

struct FormsRuntime;

// The size of the mark table: no menu holds more items.
inline constexpr int kMenuMaxItems = 59800;

// Starts a new, empty menu in the area (1-based, inclusive; kept inside the
// grid).
void menu_create(FormsRuntime& rt, int left, int top, int right, int bottom);
// Appends an unmarked item; false (and nothing added) when the menu is full.
bool menu_add(FormsRuntime& rt, std::string_view text);

struct MenuChoice {
  int number = 0;        // 1-based; 0 above the first item, count + 1 below the last
  uint8_t key = 0;       // the key that ended the choice; 0 for an extended key
  uint8_t code = 0;      // the extended key's code
  bool success = false;  // number names a real item
};
// Runs the selection from item `start` (1-based; 0 or less: before the
// first item). speak_first: speak the item at once.
MenuChoice menu_run(FormsRuntime& rt, int start, bool speak_first);

// Item text and mark by 1-based number; an invalid number gives "" and 0.
std::string menu_item(const FormsRuntime& rt, int number, int* mark = nullptr);
int menu_item_count(const FormsRuntime& rt);
// Blanks over the whole area, cursor to its top-left corner.
void menu_clear_area(FormsRuntime& rt);
void menu_free(FormsRuntime& rt);

}  // namespace cantoria
