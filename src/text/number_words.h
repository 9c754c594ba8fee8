// Portuguese cardinal number words, in the two spellings the system needs:
// the written one the synthesiser reads ("três", "cinqüenta") and the one
// the recorded voice's files are named after ("tres", "cinquenta").
// Windows-1252 out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria::text {

enum class NumberSpelling {
  Written,   // with its accents and diaeresis
  Recorded,  // as the recorded voice's word files are named
};

// The words of value; past fifteen digits only the last fifteen count.
// 0 "zero", 21 "vinte e um", 1000 "mil ", 1001 "mil e um"; a named group
// that ends the number keeps its blank ("dois mil ", "um milhão ").
std::string cardinal_words(uint64_t value, NumberSpelling spelling);

// The word of one digit (0-9), for numbers read digit by digit.
std::string_view digit_word(int digit, NumberSpelling spelling);

}  // namespace cantoria::text
