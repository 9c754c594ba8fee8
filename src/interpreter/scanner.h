// The script language's lexical rules and readers. A reader takes the
// remaining argument text, trims it, reads one item from its front, removes
// what it read, trims the rest and reports success or failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/cp1252.h"

namespace cantoria {

struct InterpreterRuntime;

// A variable slot: 0..25 the letters A..Z, 26..126 the named variables.
using VarSlot = int;

// The text rules the script language shares with the rest of the system.
using text::is_ascii_letter;
using text::is_blank;
using text::is_digit;
using text::is_white;
using text::trim;
// Characters of a variable name after '$'.
inline bool is_name_char(char c) {
  return is_ascii_letter(c) || is_digit(c) || c == '_';
}
// The language's upper case: a-z to A-Z and 224..255 minus 32.
inline char to_upper_char(char c) {
  return text::to_upper_high_range(c);
}
inline std::string to_upper(std::string_view word) {
  return text::upper_high_range(word);
}

// Signed 32-bit from decimal, or $/x/X/0x/0X hexadecimal, after optional
// leading blanks and sign. Anything else fails.
bool to_integer(std::string_view text, int32_t& value);

bool read_value(InterpreterRuntime& rt, std::string_view& rest, std::string& value);
bool read_variable(InterpreterRuntime& rt, std::string_view& rest, VarSlot& slot);
bool read_file_number(std::string_view& rest, int& number);  // #0..#9
bool read_list_name(std::string_view& rest, std::string& name);
// Keyword test: the first keyword.size() characters, upper-cased, equal the
// keyword (which may end in a blank); on a match they are removed and the
// rest trimmed.
bool read_keyword(std::string_view& rest, std::string_view keyword);
// Trailing '&': removed (and the rest trimmed) when present.
bool take_trailing_ampersand(std::string_view& rest);

std::string& variable(InterpreterRuntime& rt, VarSlot slot);
// The slot of a named variable (name without '$', any case), registering the
// name on first mention. Fails with a message when the name table is full.
bool named_variable_slot(InterpreterRuntime& rt, std::string_view name, VarSlot& slot);
// Removes the longest run of name characters from the front of text.
std::string_view take_name(std::string_view& text);

// A key as a script value: "A", "#13", "#0#59"; with a modifier prefix
// ("000#13") when modifiers is 0..7 (Shift 1, Control 2, Alt 4) and
// with_prefix is set.
std::string key_text(uint8_t code, bool extended, bool with_prefix = false, uint8_t modifiers = 0);

}  // namespace cantoria
