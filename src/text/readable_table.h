// The generated table behind the readable conversion (readable.h): what each
// character outside Windows-1252 reads as. Built from Unicode CLDR's spoken
// names and ICU's transliterations by tools/unicode_tables/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cantoria::readable_table {

enum Kind : uint32_t {
  kLetters = 0,  // joins the letters around it (Cyrillic, Greek, kana, plain forms)
  kWord = 1,     // a word of its own (an ideograph's syllable)
  kName = 2,     // a spoken name (emoji, symbols): a word of its own, repeats counted
};

// One character; its text is kText[text, text + length), in Windows-1252.
struct Single {
  uint32_t code_point : 21;
  uint32_t kind : 2;
  uint32_t length : 9;
  uint32_t text;
};

// A named sequence of code points (skin tones, families, flags, keycaps),
// variation selectors left out: kSequenceKeys[key, key + key_length).
struct Sequence {
  uint32_t key;
  uint32_t key_length;
  uint32_t text;
  uint32_t length;
};

// A letter and a combining mark that Windows-1252 holds as one byte.
struct Composition {
  uint32_t base;
  uint32_t mark;
  uint32_t composed;
};

extern const char kText[];
extern const Single kSingles[];  // by code point
extern const size_t kSingleCount;
extern const uint32_t kSequenceKeys[];
extern const Sequence kSequences[];  // by key, code point by code point
extern const size_t kSequenceCount;
extern const size_t kLongestSequence;
extern const Composition kCompositions[];  // by base, then mark
extern const size_t kCompositionCount;

}  // namespace cantoria::readable_table
