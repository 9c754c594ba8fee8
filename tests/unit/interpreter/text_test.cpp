// Text, arithmetic and encoding commands, and the text rules behind them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter/text_ops.h"
#include "interpreter_fixture.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Positions are 1-based. A start below 1 is moved to 1 with the count kept, so (0, 2) and (-5, 2)
// both give "ab". A count past the end is cut, and a start past the end or a count of 0 or less
// gives "".
TEST(TextRules, Substring) {
  struct Case {
    const char* text;
    int64_t first, count;
    const char* expected;
  } cases[] = {
      {"abcdef", 2, 3, "bcd"}, {"abcdef", 1, 6, "abcdef"},
      {"abcdef", 0, 2, "ab"},  // start below 1: count kept
      {"abcdef", -5, 2, "ab"}, {"abcdef", 4, 99, "def"},
      {"abcdef", 7, 1, ""},    {"abcdef", 3, 0, ""},
      {"abcdef", 3, -1, ""},   {"", 1, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(substring(c.text, c.first, c.count), c.expected) << c.first << "," << c.count;
}

// Unlike substring, a start below 1 deletes nothing at all; a count past the end deletes to the
// end; a count of 0 or less leaves the text.
TEST(TextRules, DeleteRange) {
  struct Case {
    const char* text;
    int64_t first, count;
    const char* expected;
  } cases[] = {
      {"abcdef", 2, 3, "aef"},     {"abcdef", 1, 1, "bcdef"},  {"abcdef", 4, 99, "abc"},
      {"abcdef", 0, 2, "abcdef"},  {"abcdef", 7, 1, "abcdef"}, {"abcdef", 2, 0, "abcdef"},
      {"abcdef", 2, -3, "abcdef"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    delete_range(text, c.first, c.count);
    EXPECT_EQ(text, c.expected) << c.first << "," << c.count;
  }
}

TEST(TextRules, ReplaceFromTheRight) {
  struct Case {
    const char* text;
    const char* old_text;
    const char* new_text;
    const char* expected;
  } cases[] = {
      {"casa de  pedra", " ", "+", "casa+de++pedra"},
      {"a%2Fb%2Fc", "%2F", "/", "a/b/c"},
      {"abc", "", "x", "xaxbxcx"},
      {"", "", "x", "x"},
      {"ab", "abc", "x", "ab"},
      {"aaa", "aa", "b", "ab"},  // of two overlapping occurrences the right one goes
      {"aaaa", "aa", "b", "bb"},
      {"abab", "ab", "abab", "abababab"},  // inserted text is not searched again
      {"Abc", "a", "x", "Abc"},            // exact case
      {"xyz", "xyz", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(replace_from_right(c.text, c.old_text, c.new_text), c.expected) << c.text << " " << c.old_text;
}

using ::testing::Contains;

class TextCommands : public testing::InterpreterTest {
 protected:
  // Runs the lines as a new program; preset gives one variable a value first.
  bool run(std::initializer_list<std::string> lines, char preset = 0, const std::string& value = {}) {
    reset_interpreter(rt);
    if (preset) variable(rt, preset - 'A') = value;
    return InterpreterTest::run(lines);
  }
};

TEST_F(TextCommands, SomaAddsToTheNumberAtTheEnd) {
  struct Case {
    const char* start;
    const char* add;
    const char* expected;
  } cases[] = {
      {"9", "1", "10"},   {"item9", "1", "item10"}, {"abc", "1", "abc1"}, {"", "5", "5"},
      {"-5", "10", "5"},  {"abc-5", "1", "abc-4"},  {"a-b", "2", "a-b2"}, {"x007", "1", "x8"},
      {"v-", "3", "v-3"}, {"10", "-15", "-5"},      {"n", "$10", "n16"},
  };
  // The number is the digits at the end, with a minus just before them: "abc-5" + 1 gives "abc-4",
  // while "a-b" has no number and gets "2" appended. "x007" + 1 gives "x8", dropping the zeros.
  // "$10" is hex 16. The "sobra" after the value does not make SOMA fail.
  for (const auto& c : cases) {
    EXPECT_TRUE(
        run({std::string("seja x \"") + c.start + "\"", std::string("soma x \"") + c.add + "\" sobra"}))
        << c.start;
    EXPECT_EQ(var('X'), c.expected) << c.start << " + " << c.add;
  }
  EXPECT_FALSE(run({"soma x"}));
  EXPECT_FALSE(run({"soma x \"a\""}));
  // Past the 32-bit range: the command fails and the text stays.
  EXPECT_FALSE(run({"seja x \"n2147483647\"", "soma x 1"}));
  EXPECT_EQ(var('X'), "n2147483647");
  EXPECT_FALSE(run({"seja x \"n99999999999\"", "soma x 1"}));
}

TEST_F(TextCommands, SubtraiMultiplicaDivide) {
  struct Case {
    const char* line;
    const char* start;
    bool ok;
    const char* expected;
  } cases[] = {
      {"subtrai x 3", "10", true, "7"},
      {"multiplica x 2", "21", true, "42"},
      {"divide x 2", "7", true, "3"},
      {"divide x 2", "-7", true, "-3"},
      {"divide x -2", "7", true, "-3"},
      {"subtrai x 1", "abc", false, "abc"},
      {"subtrai x \"a\"", "5", false, "5"},
      {"subtrai x 1 2", "5", false, "4"},               // stored, then text after the value fails
      {"multiplica x 65536", "65536", false, "65536"},  // out of range: unchanged
      {"divide x -1", "-2147483648", false, "-2147483648"},
      {"subtrai x", "5", false, "5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run({std::string("seja x \"") + c.start + "\"", c.line}), c.ok) << c.line << " on " << c.start;
    EXPECT_EQ(var('X'), c.expected) << c.line << " on " << c.start;
  }
  // 123 × 2 / 2 returns 123 through a named variable, then copied into X to be read.
  EXPECT_TRUE(run({"seja $numero 123", "multiplica $numero 2", "divide $numero 2", "seja x $numero"}));
  EXPECT_EQ(var('X'), "123");
}

TEST_F(TextCommands, DivisionByZeroSaysSoAndKeepsTheVariable) {
  EXPECT_FALSE(run({"seja x 8", "divide x 0"}));
  EXPECT_EQ(var('X'), "8");
  EXPECT_THAT(said(), Contains("Divisão por zero"_cp));
}

TEST_F(TextCommands, ConcatenaCopiaDeleta) {
  EXPECT_TRUE(run({"seja x \"ab\"", "concatena x \"cd\""}));
  EXPECT_EQ(var('X'), "abcd");
  // CONCATENA checks for extra text before storing, so X stays "ab"; SUBTRAI above stores first.
  EXPECT_FALSE(run({"seja x \"ab\"", "concatena x \"cd\" \"ef\""}));
  EXPECT_EQ(var('X'), "ab");

  EXPECT_TRUE(run({"seja s \"http://x/v?id=42\"", "seja p 11", "seja t tamanho s", "copia c s p t"}));
  EXPECT_EQ(var('C'), "?id=42");
  // A count of 0 empties S, even though S is also the source.
  EXPECT_TRUE(run({"seja s \"abc\"", "seja x 0", "copia s s 1 x"}));
  EXPECT_EQ(var('S'), "");
  EXPECT_TRUE(run({"seja s \"abcdef\"", "copia c s \" 2 \" \"4\" sobra"}));  // positions are trimmed
  EXPECT_EQ(var('C'), "bcd");
  // A position that is not a number fails the command.
  EXPECT_FALSE(run({"copia c s \"um\" 2"}));

  EXPECT_TRUE(run({"seja s \"abcdef\"", "deleta s 2 3"}));
  EXPECT_EQ(var('S'), "aef");
  // DELETA needs both the start and the count.
  EXPECT_FALSE(run({"deleta s 2"}));
}

TEST_F(TextCommands, SubstituiReplacesEveryOccurrence) {
  EXPECT_TRUE(run({"seja $baseurl \"casa de pedra\"", "substitui $baseurl \" \" \"+\"", "seja x $baseurl"}));
  EXPECT_EQ(var('X'), "casa+de+pedra");
  // An empty search text inserts around every character, as in replace_from_right.
  EXPECT_TRUE(run({"seja x \"abc\"", "substitui x \"\" \"x\""}));
  EXPECT_EQ(var('X'), "xaxbxcx");
  EXPECT_FALSE(run({"substitui x \"a\""}));
}

TEST_F(TextCommands, InPlaceConversions) {
  struct Case {
    const char* command;
    std::string start;
    std::string expected;
  } cases[] = {
      {"ansiparautf8", "ação €"_cp, "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC"},
      {"utf8paraansi", "a\xC3\xA7\xC3\xA3o \xE2\x82\xAC", "ação €"_cp},
      // A character the code page has no place for becomes what it reads as
      // (a name, a transliteration), never "?"; a byte that is not UTF-8 is
      // kept as the Windows-1252 character it already is.
      {"utf8paraansi", "\xE2\x98\x83 x", "boneco de neve x"},
      {"utf8paraansi", "\xD0\x9C\xD0\xB8\xD1\x80 \xF0\x9F\x91\x8D\xF0\x9F\x91\x8D", "Mir polegar para cima 2 vezes"},
      {"utf8paraansi", "caf\xE9 \xC3", "caf\xE9 \xC3"},
      {"codbase64", "foobar", "Zm9vYmFy"},
      {"decodbase64", "Zm9v YmFy", "foobar"},
      {"adquoted", "a=b\n", "a=3Db=0A"},
      {"removequoted", "caf=C3=A9=", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // Each conversion rewrites the named variable in place; the words after the variable name do
    // not change the result.
    EXPECT_TRUE(run({std::string(c.command) + " t resto ignorado"}, 'T', c.start)) << c.command;
    EXPECT_EQ(var('T'), c.expected) << c.command;
  }
  // A quoted literal is refused, and so is a missing argument.
  EXPECT_FALSE(run({"codbase64 \"literal\""}));  // the argument must name a variable
  EXPECT_FALSE(run({"codbase64"}));
}

}  // namespace
}  // namespace cantoria
