// Number words in their two spellings: the synthesiser's written words and
// the names of the recorded voice's word files.
#include "text/literal.h"
#include "text/number_words.h"

#include <gtest/gtest.h>

#include <string>

namespace cantoria::text {
namespace {

// The written words with the two spellings the recorded voice's files lack.
std::string as_recorded(std::string words) {
  for (const auto& [written, recorded] : {std::pair<std::string, std::string>{"três"_cp, "tres"},
                                          std::pair<std::string, std::string>{"cinqüenta"_cp, "cinquenta"}}) {
    for (size_t at = words.find(written); at != std::string::npos; at = words.find(written, at))
      words.replace(at, written.size(), recorded);
  }
  return words;
}

TEST(NumberWords, TheSpellingsDifferOnlyInTresAndCinquenta) {
  EXPECT_EQ(cardinal_words(53, NumberSpelling::Written), "cinqüenta e três"_cp);
  EXPECT_EQ(cardinal_words(53, NumberSpelling::Recorded), "cinquenta e tres");
  EXPECT_EQ(cardinal_words(3003, NumberSpelling::Recorded), "tres mil e tres");
  for (uint64_t v :
       {0ULL, 1ULL, 999ULL, 1000ULL, 53053053053053ULL, 999999999999999ULL, 1000000000000003ULL}) {
    EXPECT_EQ(as_recorded(cardinal_words(v, NumberSpelling::Written)),
              cardinal_words(v, NumberSpelling::Recorded))
        << v;
  }
  for (uint64_t v = 0; v < 2000; ++v) {
    EXPECT_EQ(as_recorded(cardinal_words(v, NumberSpelling::Written)),
              cardinal_words(v, NumberSpelling::Recorded))
        << v;
  }
}

TEST(NumberWords, DigitWords) {
  EXPECT_EQ(digit_word(0, NumberSpelling::Written), "zero");
  EXPECT_EQ(digit_word(3, NumberSpelling::Written), "três"_cp);
  EXPECT_EQ(digit_word(3, NumberSpelling::Recorded), "tres");
  for (int d = 0; d <= 9; ++d)
    EXPECT_EQ(digit_word(d, NumberSpelling::Written), cardinal_words(uint64_t(d), NumberSpelling::Written))
        << d;
}

}  // namespace
}  // namespace cantoria::text
