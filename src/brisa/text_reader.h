// The normaliser's walk through one text: a position, the words said so far
// and the readers of each kind of thing a text holds. Words (abbreviations,
// acronyms, Roman numerals) live in normaliser.cpp, numbers (money, dates,
// times, quantities, codes) in number_reader.cpp.
#pragma once

#include <string>
#include <string_view>

#include "brisa/normaliser.h"

namespace cantoria::brisa {

class TextReader {
 public:
  TextReader(const Abbreviations& table, std::string_view text, std::string_view backslash_name);
  std::string read();

 private:
  const Abbreviations& table_;
  std::string_view backslash_name_;
  std::string_view t_;
  size_t p_ = 0;
  std::string out_;
  bool shouted_ = false;  // no lower-case letter anywhere: every word is in capitals

  char at(size_t i) const { return i < t_.size() ? t_[i] : '\0'; }
  bool letter_at(size_t i) const;
  bool digit_at(size_t i) const;
  // Appends words as words of their own, blanks on both sides.
  void say(std::string_view words);

  // normaliser.cpp
  void read_word();
  bool read_abbreviation(std::string_view word, size_t end);
  bool read_roman(std::string_view word, size_t start);
  bool read_dotted();
  void spell(std::string_view letters);
  std::string previous_word(size_t start) const;
  // The word after position i, skipping blanks (empty at a digit or symbol).
  std::string next_word(size_t i, size_t* end = nullptr) const;

  // number_reader.cpp
  bool read_money();
  void read_numeric();
  bool read_date();
  bool read_fraction();
  bool read_time();
  bool read_digit_groups();
  bool read_glued();
  void read_quantity();
  bool read_named_amount();
  // A number at p_ as the rules for plain numbers read it (leading zeros
  // one by one, thousands separators skipped, ordinal marks); p_ moves past it.
  std::string plain_number(Gender gender, bool* ordinal, uint64_t* value);
  Gender gender_of_what_follows(size_t i) const;
};

}  // namespace cantoria::brisa
