// Text normalisation: any line of text becomes Portuguese words and the
// punctuation that carries prosody, read as a Brazilian reads it aloud:
// money, dates, times, quantities agreeing with their noun, units, ordinals,
// Roman numerals after names, codes and acronyms spelled, abbreviations
// expanded, quotes silent, every other symbol named. Purely textual;
// Windows-1252 in and out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brisa/numbers.h"
#include "config/build_variant.h"

namespace cantoria::brisa {

struct Abbreviation {
  std::string key;        // upper case
  std::string expansion;  // at most 999 characters
  // Written "~key=": chat shorthand, also read without a full stop when the
  // word is not all in capitals ("obg", "qdo", "hmm", "c/").
  bool informal = false;
};

struct Abbreviations {
  static constexpr size_t kCapacity = 2000;
  std::vector<Abbreviation> entries;  // file order
};

// Reads "KEY=expansion" lines (";" comments, blank lines skipped). Lines past
// the 2000th are ignored. False when the file cannot be opened.
bool load_abbreviations(Abbreviations& table, const std::string& path);
// The same from text already in memory (tests, fuzzing).
void parse_abbreviations(Abbreviations& table, std::string_view text);
// The expansion of the first key equal to the upper-cased word, or empty.
// find_abbreviation skips the entries marked "~", find_informal only looks
// at them.
std::string find_abbreviation(const Abbreviations& table, std::string_view word);
std::string find_informal(const Abbreviations& table, std::string_view word);

// The spoken name of a character, or empty when it has none. The backslash's
// name is the one thing the builds name differently.
std::string symbol_name(uint8_t code, std::string_view backslash_name = kFullBuild.backslash_name);

// The blank and the punctuation marks the normaliser keeps as tokens of
// their own; letter to sound turns each into a pause.
bool is_copied_punctuation(char c);

std::string normalise_text(const Abbreviations& table, std::string_view text,
                           std::string_view backslash_name = kFullBuild.backslash_name);

}  // namespace cantoria::brisa
