// Windows-1252 text written in the sources as readable UTF-8.
//
// Narrow literals are UTF-8 under every compiler, but script values, command
// words and messages are Windows-1252, so such text is written
//   "Divisão por zero"_cp    a const char* to the Windows-1252 bytes
//   "Divisão por zero"_cpv   the same as a std::string_view
//   cp1252(U'ã')             one Windows-1252 character
// The conversion runs in the compiler: a character the code page lacks, or a
// literal that is not valid UTF-8, stops the build.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "text/encoding.h"

namespace cantoria {

namespace literal_detail {

// Deliberately not constexpr: reaching one of these while converting a
// literal makes the constant evaluation, and so the build, fail here.
void character_not_in_windows_1252();
void literal_is_not_utf8();

// The Windows-1252 form of a UTF-8 literal, kept as a template argument so
// its bytes live in static storage for the whole program.
template <std::size_t N>
struct Cp1252Text {
  char bytes[N]{};
  std::size_t size = 0;

  consteval Cp1252Text(const char (&utf8)[N]) {
    const std::string_view text(utf8, N - 1);
    for (std::size_t i = 0; i < text.size();) {
      uint32_t code_point = 0;
      const std::size_t length = decode_utf8(text, i, code_point);
      if (length == 0) literal_is_not_utf8();
      const int byte = unicode_to_cp1252(code_point);
      if (byte < 0) character_not_in_windows_1252();
      bytes[size++] = static_cast<char>(byte);
      i += length;
    }
  }
};

#if defined(__clang__) && __clang_major__ < 16
// Clang before 16 crashes when it prints a call of a literal operator
// template whose argument is of class type (it takes the argument for a
// character pack), and it prints one in the notes of any constant evaluation
// that fails, such as a std::string in an initializer list. For it the
// literal reaches the conversion as a character pack, a GNU extension it
// supports; the bytes and the errors are the same.
template <char... utf8>
inline constexpr char utf8_text[sizeof...(utf8) + 1] = {utf8..., '\0'};
template <char... utf8>
inline constexpr Cp1252Text<sizeof...(utf8) + 1> converted{utf8_text<utf8...>};
#define CANTORIA_CP1252_CHARACTER_PACK 1
#endif

}  // namespace literal_detail

inline namespace literals {

#ifdef CANTORIA_CP1252_CHARACTER_PACK
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
template <typename Char, Char... utf8>
constexpr const char* operator""_cp() {
  static_assert(std::is_same_v<Char, char>, "_cp takes narrow literals");
  return literal_detail::converted<utf8...>.bytes;
}

template <typename Char, Char... utf8>
constexpr std::string_view operator""_cpv() {
  static_assert(std::is_same_v<Char, char>, "_cpv takes narrow literals");
  return std::string_view(literal_detail::converted<utf8...>.bytes, literal_detail::converted<utf8...>.size);
}
#pragma clang diagnostic pop
#else
template <literal_detail::Cp1252Text text>
consteval const char* operator""_cp() {
  return text.bytes;
}

template <literal_detail::Cp1252Text text>
consteval std::string_view operator""_cpv() {
  return std::string_view(text.bytes, text.size);
}
#endif

}  // namespace literals

consteval char cp1252(char32_t character) {
  const int byte = unicode_to_cp1252(character);
  if (byte < 0) literal_detail::character_not_in_windows_1252();
  return static_cast<char>(byte);
}

}  // namespace cantoria
