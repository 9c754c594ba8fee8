/*
 * Reads the script language's arguments. Each reader trims the remaining text, takes one item from
 * its front and leaves the trimmed rest; on failure it mostly leaves the text where it stood. All
 * variables share one slot array in the runtime's variable store. Letters take slots 0..25. Named
 * variables are appended after them in order of first mention and found again through a map keyed
 * by the upper-cased name. to_integer and key_text convert between script text and numbers or
 * keys.
 */
#include "interpreter/scanner.h"

#include "interpreter/expression.h"
#include "interpreter/interpreter_runtime.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {

namespace {

// Gives -1 for any character that is not a hex digit, and to_integer treats that as a failure.
int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes what was read and trims what is left, as every reader does.
void consume(std::string_view& rest, size_t count) {
  rest = trim(rest.substr(count));
}

}  // namespace

// [blanks] [+|-] (digits | ($|x|X|0x|0X) hexdigits), the whole text, within
// the signed 32-bit range.
bool to_integer(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  // A lone "$", "x" or "X" also marks hexadecimal, so "$1F", "x1F" and "0x1F" all give 31.
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it ("-", "0x") fails, and so does an empty or all-blank
  // text.
  if (i == text.size()) return false;
  // The negative limit is one larger, so "-2147483648" fits. The check after every digit keeps
  // magnitude at most limit * 16 + 15, far inside int64.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t magnitude = 0;
  // Every remaining character must be a digit, so trailing blanks make the text fail.
  for (; i < text.size(); ++i) {
    const int d = base == 16 ? hex_digit(text[i]) : (is_digit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    if (magnitude > limit) return false;
  }
  // For example, "-2147483648" builds magnitude 2147483648 and negates it to the smallest int32.
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

std::string_view take_name(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && is_name_char(text[n])) ++n;
  const std::string_view name = text.substr(0, n);
  // The name ends at the first character that is not a name character, and it is empty when the
  // text starts with one.
  text.remove_prefix(n);
  return name;
}

std::string& variable(InterpreterRuntime& rt, VarSlot slot) {
  // Indexes without a range check: slot must come from a reader (0..25 or a registered named
  // slot).
  return rt.interp.vars.values[slot];
}

bool named_variable_slot(InterpreterRuntime& rt, std::string_view name, VarSlot& slot) {
  VariableStore& vars = rt.interp.vars;
  std::string key(name);
  // Upper-casing the key makes "$total" and "$TOTAL" one variable.
  for (char& c : key) c = to_upper_char(c);
  if (auto it = vars.name_slots.find(key); it != vars.name_slots.end()) {
    slot = it->second;
    return true;
  }
  // Once the table is full, only names already known resolve. The message is left out while
  // rt.interp.scanning_markers is set.
  if (static_cast<int>(vars.names.size()) >= kNamedVariables) {
    if (!rt.interp.scanning_markers)
      write_line_and_speak(rt, "Limite de 101 nomes de variáveis excedido: $"_cp + key);
    return false;
  }
  // The first new name gets slot kLetterVariables, the next one kLetterVariables + 1, and so on.
  slot = kLetterVariables + static_cast<int>(vars.names.size());
  vars.names.push_back(key);
  vars.name_slots.emplace(std::move(key), slot);
  return true;
}

// A quoted text: up to the next quote; a doubled quote stands for one quote;
// a missing closing quote takes the rest of the line.
static void read_quoted(std::string_view& rest, std::string& value) {
  // Starts at 1 to skip the opening quote, which the caller has checked.
  size_t i = 1;
  for (;;) {
    const size_t close = rest.find('"', i);
    if (close == std::string_view::npos) {
      value.append(rest.substr(i));
      i = rest.size();
      break;
    }
    value.append(rest.substr(i, close - i));
    // A doubled quote adds one quote and the search goes on past it: "a""b" reads as a"b.
    if (close + 1 < rest.size() && rest[close + 1] == '"') {
      value.push_back('"');
      i = close + 2;
      continue;
    }
    i = close + 1;
    break;
  }
  consume(rest, i);
}

bool read_value(InterpreterRuntime& rt, std::string_view& rest, std::string& value) {
  rest = trim(rest);
  value.clear();
  if (rest.empty()) return false;
  const char first = rest[0];
  // A number is text kept as written, a '-' or digit and then digits only. A lone "-" reads as
  // "-", and "12abc" reads "12" and leaves "abc".
  if (first == '-' || is_digit(first)) {
    size_t n = 1;
    while (n < rest.size() && is_digit(rest[n])) ++n;
    value.assign(rest.substr(0, n));
    consume(rest, n);
    return true;
  }
  if (first == '"') {
    read_quoted(rest, value);
    return true;
  }
  if (first == '$') {
    std::string_view after = rest.substr(1);
    const std::string_view name = take_name(after);
    VarSlot slot;
    // An empty name ("$" alone) or a full name table fails the read.
    if (name.empty() || !named_variable_slot(rt, name, slot)) return false;
    value = variable(rt, slot);
    rest = trim(after);
    return true;
  }
  if (is_ascii_letter(first)) {
    // Only the letter is consumed, so "AB" reads A and leaves "B"; read_variable instead refuses
    // such text.
    value = variable(rt, to_upper_char(first) - 'A');
    consume(rest, 1);
    return true;
  }
  if (first == '(') {
    std::string_view after = rest.substr(1);
    int32_t result;
    if (!evaluate_expression(rt, after, result)) return false;
    // The expression reader must leave the text at the closing parenthesis, or the read fails. The
    // result becomes decimal text.
    if (after.empty() || after[0] != ')') return false;
    value = std::to_string(result);
    rest = trim(after.substr(1));
    return true;
  }
  return false;
}

bool read_variable(InterpreterRuntime& rt, std::string_view& rest, VarSlot& slot) {
  rest = trim(rest);
  if (rest.empty()) return false;
  if (rest[0] == '$') {
    std::string_view after = rest.substr(1);
    const std::string_view name = take_name(after);
    if (name.empty() || !named_variable_slot(rt, name, slot)) return false;
    rest = trim(after);
    return true;
  }
  // A letter variable must stand alone: "A" and "A = 1" read slot 0, but "AB" and "A1" fail.
  if (is_ascii_letter(rest[0]) && (rest.size() == 1 || !(is_ascii_letter(rest[1]) || is_digit(rest[1])))) {
    slot = to_upper_char(rest[0]) - 'A';
    consume(rest, 1);
    return true;
  }
  return false;
}

bool read_file_number(std::string_view& rest, int& number) {
  rest = trim(rest);
  // Exactly one digit follows '#', then the end or a blank: "#3" reads 3, "#12" fails.
  if (rest.size() < 2 || rest[0] != '#' || !is_digit(rest[1])) return false;
  if (rest.size() > 2 && !is_blank(rest[2])) return false;
  number = rest[1] - '0';
  consume(rest, 2);
  return true;
}

bool read_list_name(std::string_view& rest, std::string& name) {
  rest = trim(rest);
  if (rest.empty() || rest[0] != '[') return false;
  // The name has at least one character, so a ']' right after '[' belongs to it.
  const size_t close = rest.find(']', 2);
  if (close == std::string_view::npos) return false;
  name.assign(rest.substr(1, close - 1));
  consume(rest, close + 1);
  return true;
}

bool read_keyword(std::string_view& rest, std::string_view keyword) {
  // The keyword is matched in upper case against text that is not trimmed first, so leading blanks
  // prevent a match. A mismatch consumes nothing.
  if (rest.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (to_upper_char(rest[i]) != keyword[i]) return false;
  consume(rest, keyword.size());
  return true;
}

bool take_trailing_ampersand(std::string_view& rest) {
  rest = trim(rest);
  // Only the very last character is checked, after trimming.
  if (rest.empty() || rest.back() != '&') return false;
  rest.remove_suffix(1);
  rest = trim(rest);
  return true;
}

std::string key_text(uint8_t code, bool extended, bool with_prefix, uint8_t modifiers) {
  std::string text;
  if (with_prefix) {
    // Prefix digits in the order Shift, Control, Alt: modifiers 5 gives "101".
    text += (modifiers & 1) ? '1' : '0';
    text += (modifiers & 2) ? '1' : '0';
    text += (modifiers & 4) ? '1' : '0';
  }
  // An extended key is always "#0#" and its code, with the prefix when requested: code 59 gives
  // "#0#59".
  if (extended) return text + "#0#" + std::to_string(code);
  // Only without a prefix does a code of 32 or more become the character itself. Lower codes, and
  // every code when the prefix is set, give "#" and the number: 13 gives "#13", and with modifiers
  // 2 "010#13".
  if (code >= 32 && !with_prefix) return std::string(1, static_cast<char>(code));
  return text + "#" + std::to_string(code);
}

}  // namespace cantoria
