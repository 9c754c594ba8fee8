// The spoken line input. The field is a buffer of exactly the maximum length,
// padded with blanks while the input runs; every key is confirmed by a sound.
#include "forms/line_input.h"

#include <algorithm>
#include <filesystem>

#include "config/config.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "forms/forms_runtime.h"
#include "forms/magnifier.h"
#include "forms/review.h"
#include "forms/startup.h"
#include "platform/events.h"
#include "speech/front_end.h"
#include "speech/numbers.h"
#include "text/cp1252.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "text/literal.h"

namespace cantoria {

namespace {

constexpr int kColumns = kConsoleColumns;
constexpr int kRows = kConsoleRows;
constexpr uint8_t kSelectionBackground = 8;

using namespace key;  // extended key codes

using text::is_blank;
using text::is_digit;
using text::is_word_letter;
using text::trim_trailing_spaces;

// Words for the word moves: a run of letters, a run of digits, or any other
// non-blank character on its own.
enum class WordClass { Blank, Letter, Digit, Other };
WordClass word_class(char ch) {
  const uint8_t c = static_cast<uint8_t>(ch);
  if (c == ' ') return WordClass::Blank;
  if (is_word_letter(c)) return WordClass::Letter;
  if (is_digit(c)) return WordClass::Digit;
  return WordClass::Other;
}

// A run of letters with no vowel (PCB, www) cannot be pronounced: F1 spells it.
bool consonants_only(std::string_view word) {
  static constexpr std::string_view consonants = "BCDFGHJKLMNPQRSTVXZbcdfghjklmnpqrstvxz";
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return consonants.find(c) != std::string_view::npos; });
}

enum class KeyKind { Printable, Paste, UnassignedControl, Other };

struct Field {
  FormsRuntime& rt;
  std::string buf;  // exactly max_length characters
  std::string initial;
  int column, row, max_length, width;
  bool editable;
  int cursor = 1;           // 1 .. max_length + 1
  int offset = 1;           // first visible position
  int anchor = 0, end = 0;  // selection, 0 = none
  bool first_key = true;

  char at(int position) const { return buf[position - 1]; }
  bool has_selection() const { return anchor != 0 && end != 0 && anchor != end; }
  int selection_first() const { return std::min(anchor, end); }
  int selection_last() const { return std::max(anchor, end); }  // exclusive
  void clear_selection() { anchor = end = 0; }
  // Just after the last non-blank character.
  int text_end() const { return static_cast<int>(buf.find_last_not_of(' ') + 1) + 1; }
  bool non_blank_from_cursor() const {
    return cursor <= max_length && buf.find_first_not_of(' ', cursor - 1) != std::string::npos;
  }

  void draw();
  void delete_at_cursor(bool announce);
  void delete_chars(int count);
  void first_key_rule(KeyKind kind);
  bool word_left();
  bool word_right();
  int word_end_from(int position) const;
  void read_next_word();
  void open_word_under_cursor();
  void change_speed();
  void copy();
  void paste();
  bool handle_char(uint8_t key);
  bool handle_extended(uint8_t code, uint8_t modifiers, uint8_t& ending);
};

// The visible part, the selection on a grey background, then the rest of
// the console row cleared; the console cursor goes to the field's cursor.
void Field::draw() {
  if (cursor < offset) offset = cursor;
  if (offset + width < cursor) offset = cursor - width;
  magnifier_draw(rt, buf, cursor);
  const std::string_view visible = std::string_view(buf).substr(offset - 1, width);
  const int visible_end = offset + static_cast<int>(visible.size());
  console_goto(rt, column, row);
  if (has_selection() && selection_first() < visible_end && selection_last() > offset) {
    const int from = std::max(selection_first(), offset) - offset;
    const int to = std::min(selection_last(), visible_end) - offset;
    const uint8_t attribute = console_attribute(rt);
    console_write(rt, visible.substr(0, from));
    console_set_attribute(rt, static_cast<uint8_t>((attribute & 0x0F) | (kSelectionBackground << 4)));
    console_write(rt, visible.substr(from, to - from));
    console_set_attribute(rt, attribute);
    console_write(rt, visible.substr(to));
  } else {
    console_write(rt, visible);
  }
  console_clear_to_line_end(rt);
  console_goto(rt, column + cursor - offset, row);
}

// Removes the character at the cursor; the buffer keeps its length.
void Field::delete_at_cursor(bool announce) {
  if (cursor > max_length) return;
  const uint8_t removed = static_cast<uint8_t>(at(cursor));
  buf.erase(cursor - 1, 1);
  buf.push_back(' ');
  draw();
  if (announce) play_message(rt, "_DEL");
  say_char(rt, removed);
}

void Field::delete_chars(int count) {
  for (int i = 0; i < count; ++i) delete_at_cursor(i == 0);
}

// Typing straight away replaces a proposed value: two clicks tell the user
// that the value was there, and a character or a paste blanks it first.
void Field::first_key_rule(KeyKind kind) {
  if (!first_key || !rt.line_input.first_key_replaces || kind == KeyKind::Other) return;
  if (!non_blank_from_cursor()) return;
  click_sound(rt);
  click_sound(rt);
  if (editable && kind != KeyKind::UnassignedControl) std::fill(buf.begin(), buf.end(), ' ');
}

// Skips blanks to the left of the cursor, then the word before them.
bool Field::word_left() {
  int p = cursor - 1;
  while (p >= 1 && is_blank(at(p))) --p;
  if (p < 1) {
    warning_tone(rt);
    cursor = 1;
    return false;
  }
  const WordClass cls = word_class(at(p));
  if (cls != WordClass::Other)
    while (p > 1 && word_class(at(p - 1)) == cls) --p;
  cursor = p;
  click_sound(rt);
  return true;
}

// Past the word under `position` (if any) and the blanks after it.
int Field::word_end_from(int position) const {
  int p = position;
  if (p <= max_length && !is_blank(at(p))) {
    const WordClass cls = word_class(at(p));
    ++p;
    if (cls != WordClass::Other)
      while (p <= max_length && word_class(at(p)) == cls) ++p;
  }
  while (p <= max_length && is_blank(at(p))) ++p;
  return p;
}

bool Field::word_right() {
  const int p = word_end_from(cursor);
  if (p > max_length) {
    warning_tone(rt);
    cursor = text_end();
    return false;
  }
  cursor = p;
  click_sound(rt);
  return true;
}

// F1: numbers are read as numbers, pronounceable words as words, anything
// else spelled; the cursor moves past what was read.
void Field::read_next_word() {
  int p = cursor;
  while (p <= max_length && is_blank(at(p))) ++p;
  if (p > max_length) {
    warning_tone(rt);
    return;
  }
  const uint8_t c = static_cast<uint8_t>(at(p));
  int q = p + 1;
  if (is_digit(c) || c == '-') {
    while (q <= max_length && is_digit(static_cast<uint8_t>(at(q)))) ++q;
    speak(rt, buf.substr(p - 1, q - p));
  } else if (is_word_letter(c)) {
    while (q <= max_length && is_word_letter(at(q))) ++q;
    const std::string word = buf.substr(p - 1, q - p);
    if (consonants_only(word))
      spell(rt, word);
    else
      speak(rt, word);
  } else {
    spell(rt, buf.substr(p - 1, 1));
  }
  cursor = q;
}

// F12: the blank-delimited word around the cursor, without the punctuation
// that usually surrounds an address in a sentence.
void Field::open_word_under_cursor() {
  int first = std::min(cursor, max_length);
  while (first > 1 && !is_blank(at(first - 1))) --first;
  int last = cursor;
  while (last <= max_length && !is_blank(at(last))) ++last;
  std::string word = last > first ? buf.substr(first - 1, last - first) : std::string();
  static constexpr std::string_view strip = " (*-.<=>[_{\")]}";
  const size_t from = word.find_first_not_of(strip);
  word =
      from == std::string::npos ? std::string() : word.substr(from, word.find_last_not_of(strip) - from + 1);
  if (word.empty()) {
    warning_tone(rt);
    return;
  }
  open_address(rt, word);
}

// Control+F4: the last of the keys typed after "_VELOC" chooses the speed;
// Escape and Enter leave it as it is.
void Field::change_speed() {
  play_message(rt, "_VELOC");
  uint8_t key = read_key_and_say(rt);
  while (console_key_waiting(rt)) key = read_key_and_say(rt);
  if (key == 27 || key == 13) return;
  const std::string message_dir = rt.speech.message_dir;
  library_shutdown(rt);
  library_startup(rt, key - '0', message_dir);
}

void Field::copy() {
  std::string text;
  if (has_selection())
    text = buf.substr(selection_first() - 1, selection_last() - selection_first());
  else
    text = trim_trailing_spaces(buf) + "\r\n";
  clipboard_put_text(rt, text);
}

// The clipboard's first line replaces the selection or goes in at the
// cursor; what is pushed past the field's end is lost. The cursor stays at
// the start of the pasted text.
void Field::paste() {
  std::string text = clipboard_get_text(rt, max_length + 1);
  text.erase(std::min(text.find_first_of("\r\n"), text.size()));
  // Other control characters would not show and would shift the field.
  for (char& c : text)
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  first_key_rule(KeyKind::Paste);
  if (!editable) return;
  if (has_selection()) {
    cursor = selection_first();
    buf.erase(cursor - 1, selection_last() - selection_first());
  }
  if (cursor <= max_length) buf.insert(cursor - 1, text);
  buf.resize(max_length, ' ');
}

// A character key; false when it ends the input.
bool Field::handle_char(uint8_t key) {
  switch (key) {
    case kEndEnter:
    case kEndControlEnter:
    case kEndEscape:
    case kEndTab:
    case kEndControlB:
      return false;
    case 3:
      copy();
      return true;
    case 22:
      paste();
      return true;
    case 8:
      if (cursor == 1) {
        warning_tone(rt);
      } else {
        --cursor;
        delete_at_cursor(true);
      }
      return true;
    case 127: {
      if (!word_left()) return true;
      // The blanks after the last word are the field's padding, not text:
      // the deletion stops where the text ends.
      const int text_end = static_cast<int>(trim_trailing_spaces(buf).size()) + 1;
      delete_chars(std::min({word_end_from(cursor), max_length + 1, std::max(text_end, cursor + 1)}) -
                   cursor);
      return true;
    }
    case 4:
      if (!editable) return true;
      std::fill(buf.begin() + (cursor - 1), buf.end(), ' ');
      play_message(rt, "_APFCPO");
      return true;
    case 19:
      if (!editable) return true;
      buf.erase(0, cursor - 1);
      buf.resize(max_length, ' ');
      cursor = 1;
      play_message(rt, "_APICPO");
      return true;
    case 21:
      if (!editable) return true;
      buf = initial;
      cursor = 1;
      for (int i = 0; i < 3; ++i) warning_tone(rt);
      return true;
    case 25:
      if (!editable) return true;
      std::fill(buf.begin(), buf.end(), ' ');
      cursor = 1;
      play_message(rt, "_CPOAPA");
      return true;
    case 11:
      speak(rt, std::to_string(cursor));
      return true;
    case 28:
      play_dial_tones(rt, buf);
      return true;
    default:
      break;
  }
  if (key < 32) {
    first_key_rule(KeyKind::UnassignedControl);
    return true;
  }
  first_key_rule(KeyKind::Printable);
  if (!editable) return true;
  if (cursor > max_length) {
    warning_tone(rt);
    return true;
  }
  buf.insert(buf.begin() + (cursor - 1), static_cast<char>(key));
  buf.pop_back();
  ++cursor;
  if (rt.line_input.echo_typed_characters) say_char(rt, key);
  return true;
}

// An extended key; false when it ends the input (its code is the ending key).
bool Field::handle_extended(uint8_t code, uint8_t modifiers, uint8_t& ending) {
  switch (code) {
    case kLeft:
      if (cursor == 1) {
        warning_tone(rt);
      } else {
        --cursor;
        say_char(rt, static_cast<uint8_t>(at(cursor)));
      }
      return true;
    case kRight: {
      if (cursor > max_length) {
        warning_tone(rt);
        return true;
      }
      const uint8_t passed = static_cast<uint8_t>(at(cursor++));
      // With Alt, a letter is told by its phonetic name where one is recorded.
      const std::string phonetic = "_FON" + std::to_string(passed);
      if ((modifiers & platform::kModAlt) && is_word_letter(passed) && message_exists(rt, phonetic))
        play_message(rt, phonetic);
      else
        say_char(rt, passed);
      return true;
    }
    case kHome:
      cursor = 1;
      return true;
    case kEnd:
      cursor = text_end();
      return true;
    case kControlLeft:
      word_left();
      return true;
    case kControlRight:
      word_right();
      return true;
    case kDelete:
      if (has_selection()) {
        const int count = selection_last() - selection_first();
        cursor = selection_first();
        clear_selection();
        delete_chars(count);
      } else if (cursor > max_length) {
        warning_tone(rt);
      } else {
        delete_at_cursor(true);
      }
      return true;
    case kF1:
      read_next_word();
      return true;
    case kControlF1:
      speak(rt, trim_trailing_spaces(buf));
      return true;
    case kF4:
      rt.line_input.echo_typed_characters = !rt.line_input.echo_typed_characters;
      play_message(rt, rt.line_input.echo_typed_characters ? "_FALACI" : "_FALDLG");
      return true;
    case kF8:
      say_current_time(rt);
      return true;
    case kControlF8:
      say_current_date(rt);
      return true;
    case kF12:
      open_word_under_cursor();
      return true;
    case kControlF4:
      change_speed();
      return true;
    case kControlF11:
      if (!rt.config.variant.power_status_key) break;
      speak_power_status(rt);
      return true;
    case kControlInsert:
      copy();
      return true;
    case kShiftInsert:
      paste();
      return true;
    case kControlF9:
      if (!review_chord_read(rt, code)) break;
      review_screen(rt);
      return true;
    default:
      if (code >= kAltDigitFirst && code <= kAltDigitLast) return true;
      break;
  }
  ending = code;
  return false;
}

// The console's right edge: writing the field must never wrap, and on the
// last row it must not reach the last column (which would scroll).
int fit_width(int column, int row, int width) {
  width = std::min(width, kColumns - column + 1);
  if (row == kRows && column + width - 1 >= kColumns) width = kColumns - column;
  return std::max(width, 1);
}

}  // namespace

uint8_t edit_line(FormsRuntime& rt, std::string& text, int column, int row, int max_length, int width,
                  bool editable) {
  max_length = std::clamp(max_length, 1, kLineInputMaxLength);
  column = std::clamp(column, 1, kColumns);
  row = std::clamp(row, 1, kRows);
  width = fit_width(column, row, std::min(width, max_length));
  Field f{rt, text.substr(0, max_length), "", column, row, max_length, width, editable};
  f.buf.resize(max_length, ' ');
  f.initial = f.buf;

  uint8_t ending = 0;
  for (;;) {
    f.draw();
    uint8_t key = console_read_key(rt);
    if (rt.quitting) {
      ending = kEndEscape;
      break;
    }
    stop_speech(rt);
    const uint8_t modifiers = modifiers_held(rt);
    const bool shift = (modifiers & platform::kModShift) != 0;
    bool extended = false;
    uint8_t code = 0;
    // Control+Alt with Q, W or E gives an Alt code followed by the character
    // some layouts type with them; the character is the key.
    while (key == 0) {
      code = console_read_key(rt);
      if (code < 16 || code > 18) {
        extended = true;
        break;
      }
      key = console_read_key(rt);
    }
    bool goes_on;
    if (extended) {
      const bool keeps_selection = code == kControlInsert || code == kShiftInsert;
      if (shift && f.anchor == 0)
        f.anchor = f.end = f.cursor;
      else if (!shift && !keeps_selection)
        f.clear_selection();
      goes_on = f.handle_extended(code, modifiers, ending);
      if (shift && f.anchor != 0) f.end = f.cursor;
    } else {
      if (key != 3 && key != 22) f.clear_selection();
      goes_on = f.handle_char(key);
      if (!goes_on) ending = key;
    }
    f.first_key = false;
    if (!goes_on) break;
  }

  magnifier_erase(rt);
  console_goto(rt, f.column, f.row);
  console_write(rt, std::string_view(f.buf).substr(0, f.width));
  console_goto(rt, f.column, f.row);
  text = trim_trailing_spaces(std::move(f.buf));
  return ending;
}

uint8_t edit_line_to_edge(FormsRuntime& rt, std::string& text, int column, int row, int max_length,
                          bool editable) {
  // The cursor may stand just past the field, so the field stops one column
  // short of the right edge.
  return edit_line(rt, text, column, row, max_length, kColumns - 1 - column, editable);
}

void read_line_spoken(FormsRuntime& rt, std::string& text) {
  text.clear();
  const int column = console_column(rt), row = console_row(rt);
  if (edit_line_to_edge(rt, text, column, row, 255, true) == kEndEscape) {
    // Only the field's own cells: a text longer than the visible part must
    // not blank the rows below.
    console_write(rt, std::string(std::min<size_t>(text.size(), kColumns - column), ' '));
    text.clear();
  }
  console_write(rt, "\r\n");
}

// Without a battery the report says so; on battery the charge is told and
// then that the mains are off.
void speak_power_status(FormsRuntime& rt) {
  int percent = -1;
  bool on_mains = true;
  const bool known = rt.platform->system->power_status(percent, on_mains);
  if (!known || percent < 0)
    play_message(rt, "_SEMBAT");
  else
    speak(rt, std::to_string(percent) + "%");
  if (known && !on_mains) play_message(rt, "_SEMENER");
}

// Web addresses go to the configured browser; programs run as themselves;
// other documents go to the program configured for their extension, or to
// the desktop's own choice when none is.
void open_address(FormsRuntime& rt, std::string_view text) {
  const std::string upper = text::upper_high_range(text);
  std::string program, parameter;
  if (upper.starts_with("HTTP://") || upper.starts_with("HTTPS://") || upper.starts_with("WWW.")) {
    program = read_config_value(rt.config, "SONARA", "PROG.HTM");
    parameter = text;
  } else {
    const size_t dot = upper.find('.');
    const std::string extension = dot == std::string::npos ? std::string() : upper.substr(dot + 1, 3);
    if (extension == "EXE" || extension == "COM") {
      const bool absolute =
          (text.size() >= 2 && text[1] == ':') || text.starts_with('\\') || text.starts_with('/');
      std::error_code error;
      const std::string here = utf8_to_readable_cp1252(std::filesystem::current_path(error).string());
      program = absolute ? std::string(text) : here + "\\" + std::string(text);
    } else {
      program = read_config_value(rt.config, "SONARA", "PROG." + extension);
      parameter = text;
    }
  }
  if (program.empty()) {
    program = text;
    parameter.clear();
  }
  wait_while_speaking(rt);
  if (!rt.line_input.shell_open) {
    speak(rt, "Abrir endereços e arquivos não está disponível"_cp);
    return;
  }
  if (!rt.line_input.shell_open(rt, program, parameter)) speak(rt, "Não foi possível abrir "_cp + std::string(text));
  wait_while_speaking(rt);
}

}  // namespace cantoria
