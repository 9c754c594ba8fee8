// The one home of the rules for Windows-1252 text: character classes, letter
// case and trimming. Codes are written as numbers so the tables mean the same
// whatever the compiler's execution character set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria::text {

inline uint8_t byte_of(char c) {
  return static_cast<uint8_t>(c);
}

// ---- Letter case -----------------------------------------------------------

// Upper case with the Western locale's rules: a-z, the accented letters
// 224-254 (except the division sign 247) and the few letters of 128-159
// (š œ ž ÿ). The rule for everything that compares text ignoring case.
inline char to_upper_1252(char ch) {
  const uint8_t c = byte_of(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 224 && c <= 254 && c != 247) return static_cast<char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);
  if (c == 0xFF) return static_cast<char>(0x9F);
  return ch;
}

inline char to_lower_1252(char ch) {
  const uint8_t c = byte_of(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 192 && c <= 222 && c != 215) return static_cast<char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 16);
  if (c == 0x9F) return static_cast<char>(0xFF);
  return ch;
}

std::string upper_1252(std::string_view text);
std::string lower_1252(std::string_view text);

// The script language's upper case, by byte range: a-z and every code from
// 224 up lose 32, so the division sign becomes the multiplication sign and ÿ
// becomes ß, while š œ ž keep their case. Scripts have always compared
// command words, names and keys this way and MAIUSC gives this result, so
// the interpreter and what reads its words keep it.
inline char to_upper_high_range(char ch) {
  const uint8_t c = byte_of(ch);
  if ((c >= 'a' && c <= 'z') || c >= 224) return static_cast<char>(c - 32);
  return ch;
}

std::string upper_high_range(std::string_view text);

// ---- Character classes -----------------------------------------------------

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// A blank is the space alone; white space is every code up to 32.
inline bool is_blank(char c) {
  return c == ' ';
}
inline bool is_white(char c) {
  return byte_of(c) <= 32;
}

// Letters of a word as the console and the speech front end cut words: the
// ASCII letters and every code from 128 up, so no accented letter (nor symbol
// of the upper half) ends a word.
inline bool is_word_letter(char c) {
  return is_ascii_letter(c) || byte_of(c) >= 128;
}

// The accented letters of everyday Portuguese (and ñ), either case:
// à á â ã ç é ê í ñ ó ô õ ú.
inline bool is_common_accented_letter(char ch) {
  // clang-format off
  switch (byte_of(to_upper_1252(ch))) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC7: case 0xC9: case 0xCA: case 0xCD: case 0xD1:
    case 0xD3: case 0xD4: case 0xD5: case 0xDA:
      return true;
    default:
      return false;
  }
  // clang-format on
}

// Letters of the synthesiser's normaliser and tokeniser: the ASCII letters,
// the common accented ones and also ì ù ü, either case.
inline bool is_text_letter(char ch) {
  if (is_ascii_letter(ch) || is_common_accented_letter(ch)) return true;
  const uint8_t c = byte_of(to_upper_1252(ch));
  return c == 0xCC || c == 0xD9 || c == 0xDC;
}

// Consonants of the synthesiser's normaliser (acronym test) and rule
// contexts: the ASCII consonants, ç and ñ, either case.
inline bool is_consonant_letter(char ch) {
  const uint8_t c = byte_of(to_upper_1252(ch));
  if (c >= 'A' && c <= 'Z') return c != 'A' && c != 'E' && c != 'I' && c != 'O' && c != 'U';
  return c == 0xC7 || c == 0xD1;
}

// Vowels of the synthesiser's rule contexts: A E I O U and their accented
// forms (à á â ã é ê ì í ó ô õ ù ú ü), either case.
inline bool is_rule_vowel(char ch) {
  // clang-format off
  switch (byte_of(to_upper_1252(ch))) {
    case 'A': case 'E': case 'I': case 'O': case 'U': case 0xC0: case 0xC1: case 0xC2: case 0xC3:
    case 0xC9: case 0xCA: case 0xCC: case 0xCD: case 0xD3: case 0xD4: case 0xD5: case 0xD9: case 0xDA:
    case 0xDC:
      return true;
    default:
      return false;
  }
  // clang-format on
}

// ---- Trimming --------------------------------------------------------------

// Without the white space (codes up to 32) at either end.
std::string_view trim(std::string_view text);

// Without spaces, tabs and line ends at either end (other control codes stay).
std::string_view trim_blanks(std::string_view text);

// Without the spaces at the end, as a screen row or an input field is read.
std::string trim_trailing_spaces(std::string text);

}  // namespace cantoria::text
