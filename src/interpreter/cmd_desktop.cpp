// Commands that reach the desktop around the console: keys, text and
// clicks for other programs, their windows, and the clipboard. Without a
// window system they read their arguments as usual, tell the user once and
// do nothing else, so a script meant for a desktop still runs to its end.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "automation/desktop_automation.h"
#include "console/console.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// What TRANSFERE moves at most, either way (the clipboard buffer's size).
constexpr size_t kClipboardPutLimit = 1024;
constexpr int kClipboardGetCapacity = 1024;  // 1023 characters and the end

constexpr int kKeyPause = 100;         // ms after each typed character and key press
constexpr size_t kTitleLimit = 254;    // CAPTURA's titles
constexpr size_t kMatchedTitle = 143;  // of each title JANELA compares

struct KeyName {
  std::string_view name;
  int vk;
};
constexpr std::array<KeyName, 20> kKeyNames{{
    {"UP", vk::kUp},          {"DOWN", vk::kDown},     {"LEFT", vk::kLeft},    {"RIGHT", vk::kRight},
    {"ESCAPE", vk::kEscape},  {"ESC", vk::kEscape},    {"ENTER", vk::kReturn}, {"RETURN", vk::kReturn},
    {"BACKSPACE", vk::kBack}, {"TAB", vk::kTab},       {"INS", vk::kInsert},   {"HOME", vk::kHome},
    {"DEL", vk::kDelete},     {"DELETE", vk::kDelete}, {"END", vk::kEnd},      {"PAGEUP", vk::kPrior},
    {"PRIOR", vk::kPrior},    {"PAGEDN", vk::kNext},   {"NEXT", vk::kNext},    {"SNAPSHOT", vk::kSnapshot},
}};

// A key name of ACIONA (upper case, prefixes removed): a name of the table,
// F1 to F12, "#" and a virtual-key code, or one character. Letters and
// digits are their own virtual keys; any other character is the key that
// carries it on the layout (its code as a virtual key would be another key:
// "." is Delete's code).
bool parse_key_name(std::string_view name, SynthKey& key) {
  for (const KeyName& k : kKeyNames) {
    if (k.name == name) {
      key = {k.vk, 0};
      return true;
    }
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int32_t n = 0;
    if (to_integer(name.substr(1), n) && is_digit(name[1]) && n >= 1 && n <= 12) {
      key = {vk::kF1 + n - 1, 0};
      return true;
    }
  }
  if (name.empty()) return false;
  if (name[0] == '#') {
    const std::string_view digits = name.substr(1);
    int32_t code = 0;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit) || !to_integer(digits, code) ||
        code < 1 || code > 254)
      return false;
    key = {code, 0};
    return true;
  }
  if (name.size() != 1) return false;
  const char c = name[0];
  if (is_ascii_letter(c) || is_digit(c))
    key = {static_cast<uint8_t>(c), 0};
  else
    key = {0, cp1252_to_unicode(static_cast<uint8_t>(c))};
  return true;
}

// The first word of the argument, upper-cased, and the rest after it.
std::string take_word(std::string_view& rest) {
  rest = trim(rest);
  const size_t blank = rest.find(' ');
  std::string word = to_upper(rest.substr(0, blank));
  rest = blank == std::string_view::npos ? std::string_view{} : trim(rest.substr(blank));
  return word;
}

bool read_whole_number(InterpreterRuntime& rt, std::string_view& rest, int32_t& number) {
  std::string value;
  return read_value(rt, rest, value) && to_integer(trim(value), number);
}

}  // namespace

// DIGITA text [&]: types the text, 100 ms a character, then Enter unless &.
bool cmd_digita(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  const bool no_enter = take_trailing_ampersand(rest);
  std::string text;
  if (!read_value(rt, rest, text) || !trim(rest).empty()) return false;
  if (!desktop_ready(rt, rt.automation, true)) return true;
  type_text(rt, rt.automation, text, kKeyPause);
  if (!no_enter && !rt.quitting)
    press_key(rt, rt.automation, {vk::kReturn, 0}, false, false, kKeyPause, false);
  return true;
}

// ACIONA key: one key, with CTRL+, SHIFT+ and ALT+ in that order.
bool cmd_aciona(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  std::string value;
  if (!read_value(rt, rest, value) || value.empty() || !trim(rest).empty()) return false;
  if (value.size() == 1) {
    if (desktop_ready(rt, rt.automation, true)) tap_char(rt, rt.automation, static_cast<uint8_t>(value[0]));
    return true;
  }
  const std::string upper = to_upper(value);
  std::string_view name = upper;
  bool modifier[3] = {false, false, false};  // Control, Shift, Alt
  const std::string_view prefixes[3] = {"CTRL+", "SHIFT+", "ALT+"};
  for (int i = 0; i < 3; ++i) {
    if (name.substr(0, prefixes[i].size()) == prefixes[i]) {
      modifier[i] = true;
      name.remove_prefix(prefixes[i].size());
    }
  }
  SynthKey key;
  if (!parse_key_name(name, key)) return false;
  if (!desktop_ready(rt, rt.automation, true)) return true;
  // A code the keyboard has no key for is a key name that does not exist.
  return press_key(rt, rt.automation, key, modifier[0], modifier[1], kKeyPause, modifier[2]);
}

// CLICA [DUPLO|NULO] [TELA] x [,] y: in screen pixels with TELA, else from
// the foreground window's inner corner.
bool cmd_clica(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  enum { single, twice, move_only } action = single;
  if (read_keyword(rest, "DUPLO"))
    action = twice;
  else if (read_keyword(rest, "NULO"))
    action = move_only;
  const bool screen = read_keyword(rest, "TELA");
  int32_t x = 0, y = 0;
  if (!read_whole_number(rt, rest, x)) return false;
  rest = trim(rest);
  if (!rest.empty() && rest.front() == ',') rest = trim(rest.substr(1));
  if (!read_whole_number(rt, rest, y)) return false;
  if (desktop_ready(rt, rt.automation, true)) {
    platform::Desktop& d = desktop_of(rt.automation);
    int left = 0, top = 0;
    uintptr_t front = 0;
    platform::ScreenRect r;
    int frame = 0;
    if (!screen && d.foreground_window(front) && d.window_rect(front, r, frame)) {
      left = r.left + frame;
      top = r.top + 4;
    }
    const int px = left + x, py = top + y;
    if (action == twice)
      mouse_double_click(rt, rt.automation, px, py);
    else if (action == move_only)
      mouse_move(rt, rt.automation, px, py);
    else
      mouse_click(rt, rt.automation, px, py);
  }
  return trim(rest).empty();
}

// JANELA action pattern: the first window, topmost first, whose title
// matches. No match: check_status 1. A window that goes away between the
// listing and the action counts as no match, and the next one is tried.
bool cmd_janela(InterpreterRuntime& rt, std::string_view args) {
  rt.interp.check_status = 0;
  std::string_view rest = args;
  const std::string action = take_word(rest);
  std::string pattern;
  if (!read_value(rt, rest, pattern)) return false;
  platform::WindowCommand command;
  if (action == "FECHA")
    command = platform::WindowCommand::close;
  else if (action == "NORMAL")
    command = platform::WindowCommand::normal;
  else if (action == "MAXIMIZA")
    command = platform::WindowCommand::maximise;
  else if (action == "MINIMIZA")
    command = platform::WindowCommand::minimise;
  else
    return false;
  pattern = to_upper(pattern);
  std::vector<platform::DesktopWindow> windows;
  if (desktop_ready(rt, rt.automation, false) && desktop_of(rt.automation).list_windows(windows)) {
    for (const platform::DesktopWindow& w : windows) {
      if (!w.enabled || (!w.visible && !w.minimised) || w.title.empty()) continue;
      std::string title = utf8_to_readable_cp1252(w.title);
      if (title.size() > kMatchedTitle) title.resize(kMatchedTitle);
      if (!title_matches(to_upper(title), pattern)) continue;
      if (desktop_of(rt.automation).command_window(w.id, command)) {
        if (command == platform::WindowCommand::normal || command == platform::WindowCommand::maximise)
          wait_until_foreground(rt, rt.automation, w.id);
        pump_console_messages(rt);
        return true;
      }
    }
  }
  rt.interp.check_status = 1;
  return true;
}

// CAPTURA word v: TÍTULO/TITULO/ATIVA the foreground window's title, FOCO
// our own focused window's text (empty when the focus is elsewhere), CAMPO
// the current field copied through the clipboard; any other word: empty.
bool cmd_captura(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  const std::string word = take_word(rest);
  VarSlot slot;
  if (!read_variable(rt, rest, slot)) return false;
  std::string text;
  AutomationState& st = rt.automation;
  if (word == "TITULO" || word == "TÍTULO"_cpv || word == "ATIVA") {
    if (desktop_ready(rt, st, false)) text = foreground_title(st, kTitleLimit);
  } else if (word == "FOCO") {
    uintptr_t focus = 0;
    const uintptr_t own = rt.platform->window->native_handle();
    if (own != 0 && desktop_ready(rt, st, false) && desktop_of(st).focus_window(focus) && focus == own)
      text = window_title_1252(st, focus, kTitleLimit);
  } else if (word == "CAMPO") {
    if (desktop_ready(rt, st, true)) {
      press_key(rt, st, {vk::kHome, 0}, false, false, kKeyPause, false);
      press_key(rt, st, {vk::kEnd, 0}, false, true, kKeyPause, false);
      press_key(rt, st, {vk::kInsert, 0}, true, false, kKeyPause, false);
      text = clipboard_get_text(rt, static_cast<int>(kTitleLimit) + 1);
    }
  }
  variable(rt, slot) = std::move(text);
  return true;
}

// TRANSFERE DE v: v's text to the clipboard; TRANSFERE PARA v: the
// clipboard's text into v (empty when it holds no text).
bool cmd_transfere(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  bool to_clipboard;
  if (read_keyword(rest, "DE ")) {
    to_clipboard = true;
  } else if (read_keyword(rest, "PARA ")) {
    to_clipboard = false;
  } else {
    return false;
  }
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || !rest.empty()) return false;
  if (to_clipboard) {
    const std::string& text = variable(rt, slot);
    clipboard_put_text(rt, std::string_view(text).substr(0, kClipboardPutLimit));
  } else {
    variable(rt, slot) = clipboard_get_text(rt, kClipboardGetCapacity);
  }
  return true;
}

}  // namespace cantoria
