// Number words as a Brazilian says them: cardinals that agree with a
// feminine noun ("duas", "duzentas", "vinte e uma"), the "e" between groups
// only where the ear expects it ("mil e quinhentos" but "mil oitocentos e
// vinte e dois"), ordinals and Roman numerals. Windows-1252 out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria::brisa {

enum class Gender { Masculine, Feminine };

// The words of value (fifteen digits at most count). The thousands and units
// agree with the gender; millions and above are nouns of their own and stay
// masculine ("duas mil pessoas", "dois milhões de pessoas").
std::string cardinal_words(uint64_t value, Gender gender = Gender::Masculine);

// "primeiro", "vigésima primeira"; 2000 and above are read as cardinals.
std::string ordinal_words(uint64_t value, Gender gender);

// Each digit by its name ("zero zero sete").
std::string digit_by_digit(std::string_view digits);

// The value of an upper-case Roman numeral written the usual subtractive way
// (I to MMMCMXCIX), or 0 when the letters are not one.
int roman_value(std::string_view letters);

}  // namespace cantoria::brisa
