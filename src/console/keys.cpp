#include "console/keys.h"

#include <algorithm>

#include "console/console.h"
#include "console/console_runtime.h"

namespace cantoria {
namespace {

using platform::Event;
using platform::EventType;
namespace vk = platform::vk;

struct ExtendedKey {
  uint16_t vk;
  uint8_t plain;
  uint8_t control;
};

// PC key codes of the keys that queue 0 and a code. F11 and F12 keep the
// codes 69 and 70 that scripts have always seen.
constexpr ExtendedKey kExtendedKeys[] = {
    {vk::kF1, 59, 94},      {vk::kF1 + 1, 60, 95}, {vk::kF1 + 2, 61, 96},  {vk::kF1 + 3, 62, 97},
    {vk::kF1 + 4, 63, 98},  {vk::kF1 + 5, 64, 99}, {vk::kF1 + 6, 65, 100}, {vk::kF1 + 7, 66, 101},
    {vk::kF1 + 8, 67, 102}, {vk::kF10, 68, 103},   {vk::kF11, 69, 104},    {vk::kF12, 70, 105},
    {vk::kInsert, 82, 255}, {vk::kDelete, 83, 83}, {vk::kHome, 71, 119},   {vk::kEnd, 79, 117},
    {vk::kPrior, 73, 132},  {vk::kNext, 81, 118},  {vk::kUp, 72, 113},     {vk::kDown, 80, 114},
    {vk::kLeft, 75, 115},   {vk::kRight, 77, 116},
};
constexpr uint8_t kShiftInsertCode = 254;

// Alt codes of A..Z, then of the digits 0..9.
constexpr uint8_t kAltLetterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr uint8_t kAltDigitCodes[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

bool held(const Event& e, uint8_t modifier) {
  return (e.mods & modifier) != 0;
}

// Keys the system keeps for itself (Alt without Control: Alt+F4, Alt+Space,
// menu access; F10 the menu key). Of those only Alt+Left and Alt+Right
// reach the console.
bool reaches_console(const Event& e) {
  const bool system_key =
      e.system || e.vk == vk::kF10 || (held(e, platform::kModAlt) && !held(e, platform::kModControl));
  if (!system_key) return true;
  return e.vk != vk::kF10 && (e.vk == vk::kLeft || e.vk == vk::kRight);
}

void push_bytes(ConsoleState& c, uint8_t a, uint8_t mods) {
  key_queue_push(c, &a, 1, mods);
}

int braille_mode(const ConsoleRuntime& rt) {
  return rt.braille ? rt.braille->mode() : 0;
}

void push_extended(ConsoleState& c, uint8_t code, uint8_t mods) {
  const uint8_t bytes[2] = {0, code};
  key_queue_push(c, bytes, 2, mods);
}

// Many desktops keep Control+Alt+F1..F12 for switching consoles, so those of
// the console's functions have a second chord: Control+Shift with the same
// key (F9 screen review, F11 and F12 braille typing on and off).
Event with_console_chords(const Event& e) {
  const bool function = e.vk == vk::kF1 + 8 || e.vk == vk::kF11 || e.vk == vk::kF12;
  if (!function || !held(e, platform::kModControl) || !held(e, platform::kModShift) ||
      held(e, platform::kModAlt))
    return e;
  Event chord = e;
  chord.mods = static_cast<uint8_t>((e.mods & ~platform::kModShift) | platform::kModAlt);
  chord.system = false;
  return chord;
}

void handle_key_down(ConsoleRuntime& rt, const Event& pressed) {
  ConsoleState& c = rt.console;
  const Event e = with_console_chords(pressed);
  if (!reaches_console(e)) return;
  // Control+Alt+Backspace is the Break chord terminals can send (they have
  // no Break key, and Control+\ is a key of its own); the window takes it too.
  const bool break_chord = e.vk == vk::kBack && held(e, platform::kModControl) && held(e, platform::kModAlt);
  if ((e.vk == vk::kCancel || break_chord) && c.break_check) {
    console_quit(rt);
    return;
  }

  if (held(e, platform::kModAlt)) {
    if (held(e, platform::kModControl) && e.vk == vk::kF12) {
      if (rt.braille) rt.braille->set_mode(0);
      return;
    }
    if (held(e, platform::kModControl) && e.vk == vk::kF11) {
      if (rt.braille) rt.braille->set_mode(braille_mode(rt) + 1);  // 3 counts as 1: the modes cycle 1, 2, 1
      return;
    }
    if (const uint8_t code = alt_key_code(e.vk)) {
      push_extended(c, code, e.mods);
      return;
    }
  }

  if (!held(e, platform::kModControl) && braille_mode(rt) != 0 && rt.braille->key_event(e)) return;

  const uint8_t code = extended_key_code(e.vk, held(e, platform::kModControl), held(e, platform::kModShift));
  if (code != 0) push_extended(c, code, e.mods);
  // Other keys queue nothing here: their characters come as Char events.
}

void handle_char(ConsoleRuntime& rt, const Event& e) {
  ConsoleState& c = rt.console;
  // Alt without Control makes a system character (menu access), not input.
  if (held(e, platform::kModAlt) && !held(e, platform::kModControl)) return;
  const uint8_t ch = e.ch;
  const int mode = braille_mode(rt);
  if ((mode == 1 || mode == 2) && (ch == ' ' || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) {
    return;  // the braille chords type these
  }
  const bool control = held(e, platform::kModControl);
  uint8_t byte = ch;
  if (ch == 8 && control) byte = 127;
  if (ch == 13 && control) byte = 10;
  push_bytes(c, byte, e.mods);
}

// A click that brought the window to the front only activates it.
bool swallowed(ConsoleState& c) {
  if (!c.swallow_next_click) return false;
  c.swallow_next_click = false;
  return true;
}

void handle_mouse_button(ConsoleRuntime& rt, const Event& e) {
  ConsoleState& c = rt.console;
  if (swallowed(c)) return;
  switch (e.button) {
    case 1:
      push_bytes(c, 13, e.mods);
      break;
    case 2:
      push_bytes(c, 27, e.mods);
      break;
    case 3:
      push_extended(c, 67, e.mods);  // as F9
      break;
    default:
      break;
  }
}

void handle_wheel(ConsoleRuntime& rt, const Event& e) {
  if (e.wheel == 0) return;
  ConsoleState& c = rt.console;
  if (swallowed(c)) return;
  push_extended(c, e.wheel > 0 ? 72 : 80, e.mods);  // as Up or Down
}

// The right button's magnifying glass: shown while the button is held, it
// follows the pointer and types nothing.
void show_glass(ConsoleRuntime& rt, const Event& e) {
  ConsoleState& c = rt.console;
  platform::Window& w = *rt.platform->window;
  if (!w.created()) return;
  const platform::MagnifyingGlass glass{.factor = c.glass_factor, .x = e.x, .y = e.y};
  c.glass_shown = true;
  w.set_magnifying_glass(&glass);
}

void hide_glass(ConsoleRuntime& rt) {
  ConsoleState& c = rt.console;
  if (!c.glass_shown) return;
  c.glass_shown = false;
  if (rt.platform->window->created()) rt.platform->window->set_magnifying_glass(nullptr);
}

void update_caret(ConsoleRuntime& rt) {
  ConsoleState& c = rt.console;
  const bool visible = c.reader_waiting && c.focused;
  if (visible == c.caret_shown) return;
  c.caret_shown = visible;
  const int column = std::min(c.window_left + c.cursor_column, c.window_right);
  rt.platform->window->set_caret(visible, column, c.window_top + c.cursor_row);
}

}  // namespace

bool key_queue_push(ConsoleState& c, const uint8_t* bytes, int count, uint8_t mods) {
  if (c.key_count + count > kKeyQueueSize) return false;
  std::copy(bytes, bytes + count, c.keys.begin() + c.key_count);
  std::fill(c.key_mods.begin() + c.key_count, c.key_mods.begin() + c.key_count + count, mods);
  c.key_count += count;
  return true;
}

uint8_t key_queue_pop(ConsoleState& c) {
  const uint8_t first = c.keys[0];
  c.taken_key_mods = c.key_mods[0];
  std::copy(c.keys.begin() + 1, c.keys.begin() + c.key_count, c.keys.begin());
  std::copy(c.key_mods.begin() + 1, c.key_mods.begin() + c.key_count, c.key_mods.begin());
  --c.key_count;
  return first;
}

uint8_t extended_key_code(uint16_t key, bool control, bool shift) {
  for (const ExtendedKey& k : kExtendedKeys) {
    if (k.vk != key) continue;
    if (control) return k.control;
    if (shift && key == vk::kInsert) return kShiftInsertCode;
    return k.plain;
  }
  return 0;
}

uint8_t alt_key_code(uint16_t key) {
  if (key >= 'A' && key <= 'Z') return kAltLetterCodes[key - 'A'];
  if (key >= '0' && key <= '9') return kAltDigitCodes[key - '0'];
  return 0;
}

void console_handle_input(ConsoleRuntime& rt, const Event& e) {
  ConsoleState& c = rt.console;
  switch (e.type) {
    case EventType::KeyDown:
      handle_key_down(rt, e);
      break;
    case EventType::KeyUp:
      // The braille logic ends a chord on key-up and resets its prefixes.
      if (braille_mode(rt) != 0) rt.braille->key_event(e);
      break;
    case EventType::Char:
      handle_char(rt, e);
      break;
    case EventType::MouseButton:
      if (e.button == 2 && rt.config.variant.right_button_magnifies)
        show_glass(rt, e);
      else if (rt.config.variant.mouse_keys)
        handle_mouse_button(rt, e);
      break;
    case EventType::MouseMove:
      if (c.glass_shown) show_glass(rt, e);
      break;
    case EventType::MouseRelease:
      if (e.button == 2) hide_glass(rt);
      break;
    case EventType::MouseWheel:
      if (rt.config.variant.mouse_keys) handle_wheel(rt, e);
      break;
    case EventType::FocusGained:
      c.focused = true;
      if (e.buttons_down && rt.config.variant.mouse_keys) c.swallow_next_click = true;
      update_caret(rt);
      break;
    case EventType::FocusLost:
      c.focused = false;
      hide_glass(rt);  // the release may go to the window that took the focus
      c.swallow_next_click = false;
      update_caret(rt);
      break;
    default:
      break;
  }
}

void console_update_caret(ConsoleRuntime& rt) {
  update_caret(rt);
}

}  // namespace cantoria
