// The text rules: the two upper cases, the character classes, trimming and
// folder names.
#include "text/cp1252.h"

#include <gtest/gtest.h>

#include <string>

#include "text/folder_name.h"
#include "text/literal.h"

namespace cantoria::text {
namespace {

TEST(UpperCase, LocaleRuleCoversEveryLetterOfTheCodePage) {
  EXPECT_EQ(upper_1252("abc xyz àçãéêôõüýþ šœž ÿ"_cp), "ABC XYZ ÀÇÃÉÊÔÕÜÝÞ ŠŒŽ Ÿ"_cp);
  EXPECT_EQ(lower_1252("ABC XYZ ÀÇÃÉÊÔÕÜÝÞ ŠŒŽ Ÿ"_cp), "abc xyz àçãéêôõüýþ šœž ÿ"_cp);
  // Letters only: the signs that share a column with letters stay.
  EXPECT_EQ(upper_1252("÷ ß µ ª º 1 ¿"_cp), "÷ ß µ ª º 1 ¿"_cp);
  EXPECT_EQ(lower_1252("× ß Ð"_cp), "× ß ð"_cp);
  // Every byte: upper then lower gives back each lower-case letter.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (to_upper_1252(c) != c) {
      EXPECT_EQ(to_lower_1252(to_upper_1252(c)), c) << b;
    }
    if (to_lower_1252(c) != c) {
      EXPECT_EQ(to_upper_1252(to_lower_1252(c)), c) << b;
    }
  }
}

TEST(UpperCase, ScriptRuleDiffersOnlyOnFiveBytes) {
  // The byte-range rule shifts ÷ and ÿ and leaves š œ ž; everywhere else the
  // two rules agree.
  const std::string differ = "šœž÷ÿ"_cp;
  EXPECT_EQ(upper_high_range(differ), "šœž×ß"_cp);
  EXPECT_EQ(upper_1252(differ), "ŠŒŽ÷Ÿ"_cp);
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (differ.find(c) == std::string::npos) {
      EXPECT_EQ(to_upper_high_range(c), to_upper_1252(c)) << b;
    }
  }
}

TEST(CharacterClasses, TableOfCharacters) {
  struct Case {
    char c;
    bool word, common_accented, text, consonant, vowel;
  };
  const Case cases[] = {
      {'a', true, false, true, false, true},
      {'B', true, false, true, true, false},
      {'y', true, false, true, true, false},
      {'5', false, false, false, false, false},
      {' ', false, false, false, false, false},
      {'-', false, false, false, false, false},
      {cp1252(U'ã'), true, true, true, false, true},
      {cp1252(U'Ê'), true, true, true, false, true},
      {cp1252(U'ç'), true, true, true, true, false},
      {cp1252(U'Ñ'), true, true, true, true, false},
      {cp1252(U'ú'), true, true, true, false, true},
      {cp1252(U'ü'), true, false, true, false, true},
      {cp1252(U'Ì'), true, false, true, false, true},
      {cp1252(U'ù'), true, false, true, false, true},
      {cp1252(U'è'), true, false, false, false, false},
      {cp1252(U'ÿ'), true, false, false, false, false},
      {cp1252(U'€'), true, false, false, false, false},
      {cp1252(U'÷'), true, false, false, false, false},
  };
  for (const Case& c : cases) {
    const int code = static_cast<uint8_t>(c.c);
    EXPECT_EQ(is_word_letter(c.c), c.word) << code;
    EXPECT_EQ(is_common_accented_letter(c.c), c.common_accented) << code;
    EXPECT_EQ(is_text_letter(c.c), c.text) << code;
    EXPECT_EQ(is_consonant_letter(c.c), c.consonant) << code;
    EXPECT_EQ(is_rule_vowel(c.c), c.vowel) << code;
  }
  // Case never changes a class.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b), u = to_upper_1252(c);
    EXPECT_EQ(is_text_letter(c), is_text_letter(u)) << b;
    EXPECT_EQ(is_common_accented_letter(c), is_common_accented_letter(u)) << b;
  }
}

TEST(Trimming, EachTrimRemovesItsOwnSet) {
  EXPECT_EQ(trim("\x01\t x y \r\n\x1F"), "x y");
  EXPECT_EQ(trim_blanks("\t x y \r\n"), "x y");
  EXPECT_EQ(trim_blanks("\x01 x \x1F"), "\x01 x \x1F");  // other control codes stay
  EXPECT_EQ(trim_trailing_spaces("  x y  "), "  x y");
  EXPECT_EQ(trim_trailing_spaces("x\t"), "x\t");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim_trailing_spaces("   "), "");
}

TEST(FolderName, BackslashIsAddedOnce) {
  struct Case {
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},  // the working folder, never the root
      {"c:\\som\\letras", "c:\\som\\letras\\"},
      {"c:\\som\\letras\\", "c:\\som\\letras\\"},
      {"/home/x/", "/home/x/\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_backslash(c.folder), c.expected) << c.folder;
}

}  // namespace
}  // namespace cantoria::text
