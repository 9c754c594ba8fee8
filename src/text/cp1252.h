// Letter case and character classes of Windows-1252 text, as the
// synthesiser's stages see them. Codes are written as numbers so the
// tables mean the same whatever the compiler's execution character set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria::brisa {

inline uint8_t byte_of(char c) { return static_cast<uint8_t>(c); }

// Upper case with the Western locale's rules: a-z, the accented letters
// 224-254 (except the division sign 247) and the few letters of 128-159.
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

inline std::string upper_1252(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = to_upper_1252(c);
  return out;
}

inline std::string lower_1252(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = to_lower_1252(c);
  return out;
}

inline std::string_view trim_blanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Letters of the normaliser and the tokeniser: A-Z, a-z and the accented
// letters Portuguese (and a little Spanish) writes.
inline bool is_text_letter(char ch) {
  const uint8_t c = byte_of(to_upper_1252(ch));
  if (c >= 'A' && c <= 'Z') return true;
  switch (c) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC7: case 0xC9: case 0xCA: case 0xCC:
    case 0xCD: case 0xD1: case 0xD3: case 0xD4: case 0xD5: case 0xD9: case 0xDA: case 0xDC:
      return true;
    default:
      return false;
  }
}

// Consonants of the normaliser (acronym test) and of the rule contexts.
inline bool is_consonant_letter(char ch) {
  const uint8_t c = byte_of(to_upper_1252(ch));
  if (c >= 'A' && c <= 'Z') return c != 'A' && c != 'E' && c != 'I' && c != 'O' && c != 'U';
  return c == 0xC7 || c == 0xD1;
}

// Vowels of the rule contexts: A E I O U and their accented forms.
inline bool is_rule_vowel(char ch) {
  const uint8_t c = byte_of(to_upper_1252(ch));
  switch (c) {
    case 'A': case 'E': case 'I': case 'O': case 'U': case 0xC0: case 0xC1: case 0xC2: case 0xC3:
    case 0xC9: case 0xCA: case 0xCC: case 0xCD: case 0xD3: case 0xD4: case 0xD5: case 0xD9:
    case 0xDA: case 0xDC:
      return true;
    default:
      return false;
  }
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace cantoria::brisa
