// The words the normaliser needs to know about: letter names for spelling,
// months, units of measure, which nouns are feminine, which acronyms are said
// as words. Windows-1252 throughout; lookups ignore case.
#pragma once

#include <string>
#include <string_view>

#include "brisa/numbers.h"

namespace cantoria::brisa {

// The name of a letter as it is spelled out ("bê", "cê", "agá"), or empty
// for anything that is not a letter.
std::string letter_name(char letter);

// "janeiro" for 1 ... "dezembro" for 12; empty otherwise.
std::string_view month_name(int month);
// The month a name stands for (1-12), or 0.
int month_number(std::string_view word);

struct Unit {
  const char* singular;
  const char* plural;
  Gender gender;
};
// The unit written right after a number ("kg", "km/h", "°C", "min"), matched
// at the start of text; its length goes to `length`. Null when none.
const Unit* unit_at(std::string_view text, size_t& length);

// Whether a noun (singular or plural) takes feminine number words: its
// ending, corrected by a list of nouns that break the rule of their ending.
bool is_feminine_noun(std::string_view word);

// How an all-capitals word written as an acronym is said: the word itself
// when it is said as a word (ONU, FIFA, DETRAN), its letters one by one
// otherwise (INSS, IBGE, CPF). `shouted` is true when the whole text is in
// capitals, so that short everyday words (DE, DO, UMA) stay words.
bool acronym_is_word(std::string_view upper, bool shouted);
// How an acronym that reads as a word is written for the letter-to-sound
// step: a vowel-initial one of two syllables keeps its first-syllable
// stress (ONU is "ÓNU").
std::string acronym_as_word(std::string_view upper, bool shouted);

}  // namespace cantoria::brisa
