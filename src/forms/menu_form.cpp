// The menu form. Moving costs the same whatever the number of items: only
// the visible rows are drawn and only the current item is spoken.
#include "forms/menu_form.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/key_codes.h"
#include "forms/magnifier.h"
#include "forms/review.h"
#include "platform/events.h"
#include "forms/forms_runtime.h"
#include "speech/front_end.h"

namespace cantoria {

namespace {

constexpr int kCurrentColour = 14;  // yellow
constexpr int kMarkedColour = 2;    // green
constexpr int kPageStep = 10;

using namespace key;  // extended key codes

int count(const MenuState& m) {
  return static_cast<int>(m.items.size());
}
int visible_rows(const MenuState& m) {
  return m.bottom - m.top + 1;
}
int item_width(const MenuState& m) {
  return m.right - m.left + 1;
}
bool is_item(const MenuState& m, int index) {
  return index >= 0 && index < count(m);
}

// The row as drawn: the text cut or padded to the area's width. Control
// characters would write nothing and shift the rest of the row, so they are
// shown as blanks.
std::string row_text(const MenuState& m, int index) {
  std::string text = is_item(m, index) ? m.items[index] : std::string();
  text.resize(item_width(m), ' ');
  for (char& c : text)
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  return text;
}

void draw(FormsRuntime& rt, int normal_colour, bool speaking) {
  const MenuState& m = rt.forms.menu;
  for (int r = 0; r < visible_rows(m); ++r) {
    const int index = m.first_visible + r;
    int colour = normal_colour;
    if (index == m.current)
      colour = kCurrentColour;
    else if (is_item(m, index) && m.marks[index])
      colour = kMarkedColour;
    console_set_foreground(rt, colour);
    console_goto(rt, m.left, m.top + r);
    console_write(rt, row_text(m, index));
  }
  console_set_foreground(rt, normal_colour);
  if (speaking && is_item(m, m.current)) {
    if (m.marks[m.current]) warning_tone(rt);  // the sign of a marked item
    magnifier_draw(rt, m.items[m.current], 1);
    speak(rt, m.items[m.current]);
  }
  const int on_screen = m.current - m.first_visible;
  if (is_item(m, m.current) && on_screen >= 0 && on_screen < visible_rows(m))
    console_goto(rt, m.left, m.top + on_screen);
  else
    console_goto(rt, m.left, m.top);
}

void scroll_to_current(MenuState& m) {
  if (m.current < m.first_visible) m.first_visible = m.current;
  if (m.current >= m.first_visible + visible_rows(m)) m.first_visible = m.current - visible_rows(m) + 1;
  m.current = std::max(m.current, -1);
  m.first_visible = std::max(m.first_visible, 0);
}

// Space toggles, "+" and "-" set and clear the current item's mark, "*" and
// "/" every mark. False for a character that ends the choice.
bool mark_key(MenuState& m, uint8_t key) {
  switch (key) {
    case ' ':
      if (is_item(m, m.current)) m.marks[m.current] ^= 1;
      return true;
    case '+':
    case '-':
      if (is_item(m, m.current)) m.marks[m.current] = key == '+';
      return true;
    case '*':
    case '/':
      std::fill(m.marks.begin(), m.marks.end(), key == '*');
      return true;
    default:
      return false;
  }
}

// A step from wherever the menu was started, however far past its end,
// lands at most one place outside the items (the checks after the move
// bring it back with a warning).
void move_current(MenuState& m, int step) {
  m.current = static_cast<int>(std::clamp<int64_t>(int64_t{m.current} + step, -1, count(m)));
}

bool ends_choice(uint8_t code) {
  return (code >= kF1 && code <= kF12) || code == kLeft || code == kRight ||
         (code >= kControlF1 && code <= kControlF12);
}

}  // namespace

void menu_create(FormsRuntime& rt, int left, int top, int right, int bottom) {
  MenuState& m = rt.forms.menu;
  m = MenuState{};
  m.exists = true;
  m.left = std::clamp(left, 1, 80);
  m.top = std::clamp(top, 1, 25);
  m.right = std::clamp(right, m.left, 80);
  m.bottom = std::clamp(bottom, m.top, 25);
}

bool menu_add(FormsRuntime& rt, std::string_view text) {
  MenuState& m = rt.forms.menu;
  if (count(m) >= kMenuMaxItems) return false;
  m.items.emplace_back(text);
  m.marks.push_back(0);
  return true;
}

MenuChoice menu_run(FormsRuntime& rt, int start, bool speak_first) {
  MenuState& m = rt.forms.menu;
  const uint8_t saved_attribute = console_attribute(rt);
  const int normal_colour = saved_attribute & 15;
  m.current = static_cast<int>(std::max<int64_t>(int64_t{start} - 1, -1));
  bool speaking = speak_first;
  MenuChoice choice;
  for (;; speaking = true) {
    scroll_to_current(m);
    draw(rt, normal_colour, speaking);
    const uint8_t key = console_read_key(rt);
    if (key != 0) {
      if (mark_key(m, key)) continue;
      choice.key = key;
      break;
    }
    stop_speech(rt);
    const uint8_t code = console_read_key(rt);
    if (rt.config.variant.menu_review_key && review_chord_read(rt, code)) {
      review_screen(rt);
      continue;
    }
    if (ends_choice(code)) {
      choice.code = code;
      break;
    }
    switch (code) {
      case kDown:
        move_current(m, 1);
        break;
      case kUp:
        move_current(m, -1);
        break;
      case kPageDown:
        move_current(m, kPageStep);
        break;
      case kPageUp:
        move_current(m, -kPageStep);
        break;
      case kHome:
      case kControlPageUp:
        warning_tone(rt);
        m.current = 0;
        break;
      case kEnd:
      case kControlPageDown:
        warning_tone(rt);
        m.current = count(m) - 1;
        break;
      default:
        break;
    }
    if (m.current < 0) {
      m.current = -1;
      warning_tone(rt);
    } else if (m.current >= count(m)) {
      m.current = count(m);
      warning_tone(rt);
    }
  }
  console_set_attribute(rt, saved_attribute);
  choice.number = m.current + 1;
  choice.success = choice.number >= 1 && choice.number <= count(m);
  magnifier_erase(rt);
  return choice;
}

std::string menu_item(const FormsRuntime& rt, int number, int* mark) {
  const MenuState& m = rt.forms.menu;
  const bool valid = is_item(m, number - 1);
  if (mark) *mark = valid ? m.marks[number - 1] : 0;
  return valid ? m.items[number - 1] : std::string();
}

int menu_item_count(const FormsRuntime& rt) {
  return count(rt.forms.menu);
}

void menu_clear_area(FormsRuntime& rt) {
  const MenuState& m = rt.forms.menu;
  const std::string blanks(item_width(m), ' ');
  for (int r = m.top; r <= m.bottom; ++r) {
    console_goto(rt, m.left, r);
    console_write(rt, blanks);
  }
  console_goto(rt, m.left, m.top);
}

void menu_free(FormsRuntime& rt) {
  MenuState& m = rt.forms.menu;
  const int start_item = m.start_item;
  m = MenuState{};
  m.start_item = start_item;
}

}  // namespace cantoria
