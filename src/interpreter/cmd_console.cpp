// The console commands: reading lines and keys, the console's look, signal
// sounds, spelling, the time in recorded voice and waiting.
#include <algorithm>
#include <cstdint>
#include <string>

#include "automation/desktop_automation.h"
#include "automation/programs.h"
#include "console/console.h"
#include "console/wait_timer.h"
#include "forms/line_input.h"
#include "interpreter/file_slots.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "speech/front_end.h"
#include "speech/numbers.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Message spoken when a file slot cannot be read, or when "#n" is not followed by a variable.
constexpr std::string_view kFileError = "Erro no processamento de arquivo";
// Longest text LE EDITA lets the user type into the variable.
constexpr int kEditMaxLength = 1024;
// The key that ends an edit is compared against this value; Escape throws away the edit and leaves
// the variable empty.
constexpr uint8_t kEscape = 27;
// LE on a connection gives up after this long without a whole line.
constexpr int kConnectionLineSeconds = 30;

// First n characters, upper-cased, equal the keyword.
bool starts_with_keyword(std::string_view text, std::string_view keyword) {
  // The length test comes first, so a text shorter than the keyword never matches. A keyword
  // without a trailing blank also matches a longer word, so "EDITAX" matches "EDITA" and leaves
  // "X" as the variable name.
  return text.size() >= keyword.size() && to_upper(text.substr(0, keyword.size())) == keyword;
}

// Writes and speaks the message, then returns false so a command can fail with a single return
// statement.
bool fail_with(InterpreterRuntime& rt, std::string_view message) {
  write_line_and_speak(rt, message);
  return false;
}

// Strips every trailing CR and LF, so "abc\r\n" becomes "abc".
std::string without_line_end(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

uint8_t modifiers_now(InterpreterRuntime& rt) {
  // Only the low three bits of the modifier mask are kept. Any higher bits are dropped before
  // key_text sees them.
  return console_key_modifiers(rt) & 7;
}

// One key as a script value. An extended key's second byte is read silently.
std::string read_key_value(InterpreterRuntime& rt, bool silent, bool with_prefix) {
  const uint8_t code = silent ? console_read_key(rt) : read_key_and_say(rt);
  // Modifiers are sampled after the key has been read, not when it was pressed.
  const uint8_t modifiers = with_prefix ? modifiers_now(rt) : 0;
  // A first byte of 0 marks an extended key. Its second byte is read and passed to key_text as an
  // extended code.
  if (code == 0) return key_text(console_read_key(rt), true, with_prefix, modifiers);
  return key_text(code, false, with_prefix, modifiers);
}

// Waits the whole time, pumping all along so the window stays responsive;
// keys typed meanwhile stay queued for the next reader.
void wait_milliseconds(InterpreterRuntime& rt, long long milliseconds) {
  // A zero or negative time returns at once.
  if (milliseconds <= 0) return;
  WaitTimer timer(rt, uint64_t(milliseconds));
  // The loop ends when the timer has nothing left or the interpreter is quitting. Each pass waits
  // for at most INT32_MAX milliseconds.
  for (uint64_t left = timer.left(); left > 0 && !rt.quitting; left = timer.left()) {
    // One wait for the whole time left: events end it early, and a
    // virtual clock jumps to the deadline at once.
    console_wait_event(rt, int(std::min<uint64_t>(left, INT32_MAX)));
  }
}

// Reads from a copy of the arguments, so any text after the first value is ignored.
bool read_one_value(InterpreterRuntime& rt, std::string_view args, std::string& value) {
  std::string_view rest = args;
  return read_value(rt, rest, value);
}

// The form LE uses to read a line, chosen by the keyword after LE. Spoken is the default.
enum class LineForm { Spoken, Silent, Hidden, Edit, File };

bool le_mouse(InterpreterRuntime& rt, std::string_view rest) {
  const bool on_screen = read_keyword(rest, "TELA");
  VarSlot x = 0, y = 0;
  // TELA is optional. Exactly two variables must follow, and any further text fails the command.
  if (!read_variable(rt, rest, x) || !read_variable(rt, rest, y) || !trim(rest).empty()) return false;
  int px = 0, py = 0;
  if (!rt.platform->window->pointer_position(px, py, on_screen))
    return fail_with(rt, "Posição do mouse não disponível neste sistema"_cp);
  variable(rt, x) = std::to_string(px);
  variable(rt, y) = std::to_string(py);
  return true;
}

}  // namespace

bool cmd_le(InterpreterRuntime& rt, std::string_view args) {
  // Reset here so that only a failed connection read sets it to 1.
  rt.interp.check_status = 0;
  std::string_view rest = trim(args);
  if (rest.empty()) {
    // A bare LE reads one line and discards it.
    console_read_line(rt);
    return true;
  }
  if (starts_with_keyword(rest, "MOUSE ")) return le_mouse(rt, trim(rest.substr(6)));
  if (starts_with_keyword(rest, "RATO ")) return le_mouse(rt, trim(rest.substr(5)));

  // "TECLA " anywhere asks for a key read with the modifier prefix.
  std::string owned(rest);
  bool with_prefix = false;
  // The offset is found in an upper-cased copy and erased from the original. A '&' is then
  // appended if absent, so "TECLA A" becomes "A&" and takes the key-read path.
  if (const size_t at = to_upper(owned).find("TECLA "); at != std::string::npos) {
    owned.erase(at, 6);
    owned = std::string(trim(owned));
    if (owned.empty() || owned.back() != '&') owned += '&';
    with_prefix = true;
  }
  rest = trim(owned);
  const bool key_read = take_trailing_ampersand(rest);
  // "LE &" reads one key and discards it.
  if (key_read && rest.empty()) {
    console_read_key(rt);
    return true;
  }

  LineForm form = LineForm::Spoken;
  int slot = -1;
  if (!rest.empty() && rest[0] == '#') {
    if (!read_file_number(rest, slot)) return false;
    // A slot number with no variable after it fails with the file error.
    if (trim(rest).empty()) return fail_with(rt, kFileError);
    form = LineForm::File;
  } else if (starts_with_keyword(rest, "EDITA")) {
    rest = trim(rest.substr(5));
    form = LineForm::Edit;
  } else if (starts_with_keyword(rest, "CONSOLE ")) {
    rest = trim(rest.substr(8));
    VarSlot target = 0;
    if (!read_variable(rt, rest, target)) return false;
    // CONSOLE reads nothing from the user. It copies the automation layer's captured output into
    // the variable.
    variable(rt, target) = read_captured_output(rt.automation);
    return true;
  } else if (starts_with_keyword(rest, "MUDO")) {
    rest = trim(rest.substr(4));
    form = LineForm::Silent;
  } else if (starts_with_keyword(rest, "SENHA")) {
    rest = trim(rest.substr(5));
    form = LineForm::Hidden;
  }
  VarSlot target = 0;
  if (!read_variable(rt, rest, target)) return false;

  if (form == LineForm::File) {
    std::string line;
    if (net::Connection* conn = file_slot_connection(rt, slot)) {
      // A connection slot waits up to 30 seconds for a whole line.
      const bool got = net::conn_read_line(rt, rt.net, *conn, line, kConnectionLineSeconds, kMaxValueBytes);
      // A line longer than the value limit fails the command, and check_status is set to 1.
      if (!got && line.size() > kMaxValueBytes) {
        rt.interp.check_status = 1;
        return fail_with(rt, kValueTooLong);
      }
      // On a timeout the partial line is still stored, and check_status is set to 1.
      rt.interp.check_status = got ? 0 : 1;
      variable(rt, target) = line;
      return true;
    }
    switch (file_slot_read_line(rt, slot, line)) {
      // A closed slot or an over-long line fails with a message. The variable keeps its old value.
      case SlotLine::not_open:
        return fail_with(rt, kFileError);
      case SlotLine::too_long:
        return fail_with(rt, kValueTooLong);
      case SlotLine::read:
        break;
    }
    variable(rt, target) = line;
    return true;
  }
  if (key_read) {
    // MUDO and SENHA read the key without speaking it. Plain LE and EDITA speak it.
    const bool silent = form == LineForm::Silent || form == LineForm::Hidden;
    variable(rt, target) = read_key_value(rt, silent, with_prefix);
    return true;
  }
  switch (form) {
    case LineForm::Silent:
      variable(rt, target) = without_line_end(console_read_line(rt));
      break;
    case LineForm::Hidden: {
      // Black on black while the password is typed.
      const uint8_t saved = console_attribute(rt);
      // Attribute 0 hides the typed text. The saved attribute is restored before the variable is
      // assigned.
      console_set_attribute(rt, 0);
      std::string line = without_line_end(console_read_line(rt));
      console_set_attribute(rt, saved);
      variable(rt, target) = std::move(line);
      break;
    }
    case LineForm::Edit: {
      // Editing starts from the variable's current text, at the cursor's position.
      std::string text = variable(rt, target);
      const uint8_t end =
          edit_line_to_edge(rt, text, console_column(rt), console_row(rt), kEditMaxLength, true);
      variable(rt, target) = end == kEscape ? std::string() : text;
      break;
    }
    default: {
      std::string text;
      read_line_spoken(rt, text);
      variable(rt, target) = std::move(text);
      break;
    }
  }
  return true;
}

bool cmd_tela(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  if (rest.empty()) return false;
  std::string what = to_upper(rest);
  // A single letter names the letter variable that holds the argument.
  if (what.size() == 1 && what[0] >= 'A' && what[0] <= 'Z') what = variable(rt, VarSlot(what[0] - 'A'));
  if (what == "LIMPA") {
    console_clear(rt);
    return true;
  }
  if (what == "MINIMIZADA") {
    // MINIMIZADA hides the console window.
    console_show(rt, int(platform::ShowState::Hidden));
    return true;
  }
  if (what == "NORMAL") {
    // Restores the window first, then brings it to the foreground.
    console_show(rt, int(platform::ShowState::Restore));
    console_show(rt, int(platform::ShowState::Foreground));
    return true;
  }
  // The last form is "@column,row", so "@10, 5" moves to column 10, row 5. A missing comma or a
  // non-integer part fails the command.
  if (what.empty() || what[0] != '@') return false;
  const size_t comma = what.find(',');
  if (comma == std::string::npos) return false;
  int32_t column = 0, row = 0;
  if (!to_integer(trim(std::string_view(what).substr(1, comma - 1)), column) ||
      !to_integer(trim(std::string_view(what).substr(comma + 1)), row))
    return false;
  console_goto(rt, column, row);
  return true;
}

namespace {

bool set_colour(InterpreterRuntime& rt, std::string_view args, bool foreground) {
  std::string value;
  int32_t code = 0;
  if (!read_one_value(rt, args, value) || !to_integer(trim(value), code)) return false;
  if (foreground) {
    // Only the low four bits are kept, so 17 gives colour 1.
    console_set_foreground(rt, code & 15);
  } else {
    console_set_background(rt, code & 15);
  }
  return true;
}

}  // namespace

bool cmd_cor(InterpreterRuntime& rt, std::string_view args) {
  return set_colour(rt, args, true);
}
bool cmd_fundo(InterpreterRuntime& rt, std::string_view args) {
  return set_colour(rt, args, false);
}

bool cmd_bipa(InterpreterRuntime& rt, std::string_view args) {
  std::string value = "0";
  // With no argument the value is "0", which plays the warning tone. Only exactly "1" plays the
  // click.
  if (!trim(args).empty() && !read_one_value(rt, args, value)) return false;
  if (value == "1") {
    click_sound(rt);
  } else {
    warning_tone(rt);
  }
  return true;
}

bool cmd_soletra(InterpreterRuntime& rt, std::string_view args) {
  std::string value;
  if (trim(args).empty() || !read_one_value(rt, args, value)) return false;
  // The value is spoken and written to the console, then the command waits for speech to end.
  spell(rt, value);
  console_output(rt, value);
  wait_while_speaking(rt);
  return true;
}

bool cmd_falahora(InterpreterRuntime& rt, std::string_view args) {
  std::string value;
  if (!read_one_value(rt, args, value)) return false;
  auto two_digits = [&value](size_t at, int& out) {
    const char a = value[at], b = value[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    out = (a - '0') * 10 + (b - '0');
    return true;
  };
  int hours = 0, minutes = 0;
  // Accepts exactly "HH:MM", so "09:30" gives 9 and 30. The range is not checked, so "99:99"
  // reaches say_time as 99 and 99.
  if (value.size() != 5 || value[2] != ':' || !two_digits(0, hours) || !two_digits(3, minutes)) return false;
  say_time(rt, hours, minutes);
  wait_while_speaking(rt);
  return true;
}

bool cmd_titulo(InterpreterRuntime& rt, std::string_view args) {
  if (trim(args).empty()) return false;
  std::string title;
  // If the value cannot be read, the title is still set, to the empty text.
  if (!read_one_value(rt, args, title)) title.clear();
  console_set_title(rt, title);
  return true;
}

bool cmd_espera(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  if (rest.empty()) return false;
  // Reset here so that only a failed title wait leaves 1 behind.
  rt.interp.check_status = 0;
  bool milliseconds = false;
  // With MS the amount is in milliseconds. Otherwise it is in seconds, so ESPERA 2 waits 2000 ms.
  if (starts_with_keyword(rest, "MS")) {
    rest = trim(rest.substr(2));
    milliseconds = true;
  }
  std::string value;
  int32_t amount = 0;
  if (!read_value(rt, rest, value) || !to_integer(trim(value), amount)) return false;
  // No text after the amount means a plain wait.
  if (trim(rest).empty()) {
    wait_milliseconds(rt, milliseconds ? amount : 1000LL * amount);
    return true;
  }
  // A window title: two looks a second for `amount` seconds.
  std::string title;
  if (!read_value(rt, rest, title)) return false;
  // The title is upper-cased before the check. If the title never reaches the foreground in time,
  // check_status becomes 1, but the command still succeeds.
  if (!wait_for_foreground_title(rt, rt.automation, 2LL * amount, to_upper(title)))
    rt.interp.check_status = 1;
  return true;
}

}  // namespace cantoria
