// Text normalisation: any line of text becomes Portuguese words and the
// punctuation that carries prosody. Numbers are read out, abbreviations
// written with a full stop expanded, consonant-only words spelled and every
// other symbol named. Purely textual; Windows-1252 in and out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cantoria::brisa {

struct Abbreviation {
  std::string key;        // upper case
  std::string expansion;  // at most 999 characters
};

struct Abbreviations {
  static constexpr size_t kCapacity = 2000;
  std::vector<Abbreviation> entries;  // file order
};

enum class Gender { Masculine, Feminine };

// Reads "KEY=expansion" lines (";" comments, blank lines skipped). Lines past
// the 2000th are ignored. False when the file cannot be opened.
bool load_abbreviations(Abbreviations& table, const std::string& path);
// The same from text already in memory (tests, fuzzing).
void parse_abbreviations(Abbreviations& table, std::string_view text);
// The expansion of the first key equal to the upper-cased word, or empty.
std::string find_abbreviation(const Abbreviations& table, std::string_view word);

std::string cardinal_words(uint64_t value);
std::string ordinal_words(uint64_t value, Gender gender);
// The spoken name of a character, or empty when it has none.
std::string symbol_name(uint8_t code);

std::string normalise_text(const Abbreviations& table, std::string_view text);

}  // namespace cantoria::brisa
