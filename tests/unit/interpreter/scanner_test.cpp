// The lexical rules and readers every command uses: what each reader takes,
// what it leaves for the next one, and what it refuses.
#include "interpreter/scanner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "interpreter/dispatch.h"
#include "interpreter/interpreter.h"
#include "interpreter_fixture.h"
#include "interpreter/interpreter_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Adds nothing: the tests use the inherited rt and the fixture's helpers such as variable() and
// said().
class Scanner : public testing::InterpreterTest {
 protected:
};

TEST(Text, UpperCaseCoversWindows1252Letters) {
  // Lower-case letters of both halves of the code page move down by 32, as 'a' to 'A' and 'à' to
  // 'À'.
  EXPECT_EQ(to_upper("abc xyz àçãéêô"_cp), "ABC XYZ ÀÇÃÉÊÔ"_cp);
  EXPECT_EQ(to_upper("\xF7\xFF"), "\xD7\xDF");      // 247 -> 215 and 255 -> 223 as well
  EXPECT_EQ(to_upper("\xDF\xB5{~"), "\xDF\xB5{~");  // below 224 and non-letters stay
  // The explicit length of 10 stops before the trailing \0. Control bytes such as \x01 are trimmed
  // from both ends like blanks, while the blank inside "a b" stays.
  EXPECT_EQ(trim(std::string_view("\t \x01 a b \r\n\0", 10)), "a b");
}

TEST(Text, ToInteger) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Leading spaces and one sign are allowed; $, x or 0x mark hex; trailing blanks, a leading tab
  // and anything outside the 32-bit signed range are refused.
  const Case cases[] = {
      {"12", true, 12},
      {"  -7", true, -7},
      {"+5", true, 5},
      {"$ff", true, 255},
      {"x1F", true, 31},
      {"0X10", true, 16},
      {"-0x10", true, -16},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"007", true, 7},
      {"", false, 0},
      {" ", false, 0},
      {"12 ", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"1a", false, 0},
      {"--1", false, 0},
      {"+", false, 0},
      {"\t5", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    // The value is only compared for accepted text; what v holds after a refusal is not part of
    // the contract.
    EXPECT_EQ(to_integer(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(Scanner, ReadValue) {
  variable(rt, 0) = "va";  // A
  variable(rt, 1) = "vb";  // B
  struct Case {
    const char* text;
    bool ok;
    const char* value;
    const char* rest;
  };
  // Worked cases: "" inside quotes is one quote; an unclosed quote runs to the end; "-5abc" stops
  // at the first non-digit. Unlike read_variable, "abc" is read as the letter A, leaving "bc". "(
  // - ( 7 / 2 ) )" gives -3, so division truncates before negation.
  const Case cases[] = {
      {"  \"a\"\"b\"  x", true, "a\"b", "x"},
      {"\"abc", true, "abc", ""},
      {"\"\"", true, "", ""},
      {"\"wget -O \"\"\"", true, "wget -O \"", ""},
      {"\"#0#59\"", true, "#0#59", ""},
      {"-", true, "-", ""},
      {"-5abc", true, "-5", "abc"},
      {"12 34", true, "12", "34"},
      {"abc", true, "va", "bc"},
      {"B", true, "vb", ""},
      {"(2+3*4)", true, "14", ""},
      {"( - ( 7 / 2 ) ) rest", true, "-3", "rest"},
      {"$", false, "", ""},
      {"", false, "", ""},
      {"!x", false, "", ""},
      {"é"_cp, false, "", ""},
      {"(1+2", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string_view rest = c.text;
    std::string value;
    // ASSERT so that a wrong accept or refuse stops the test before value and rest are compared.
    ASSERT_EQ(read_value(rt, rest, value), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST_F(Scanner, NamedVariablesIgnoreCaseAndDifferFromLetters) {
  VarSlot a, b, c, n, dollar_n;
  std::string_view r1 = "$Nome", r2 = "$NOME rest", r3 = "$nome", r4 = "n", r5 = "$n";
  ASSERT_TRUE(read_variable(rt, r1, a));
  ASSERT_TRUE(read_variable(rt, r2, b));
  ASSERT_TRUE(read_variable(rt, r3, c));
  ASSERT_TRUE(read_variable(rt, r4, n));
  ASSERT_TRUE(read_variable(rt, r5, dollar_n));
  // $Nome, $NOME and $nome share one slot; "n" is the letter slot and "$n" a named one. The table
  // ends with exactly two names, $NOME and $N.
  EXPECT_EQ(a, b);
  EXPECT_EQ(b, c);
  EXPECT_EQ(r2, "rest");
  EXPECT_NE(n, dollar_n);
  EXPECT_EQ(rt.interp.vars.names.size(), 2u);

  // A letter is a variable only when no letter or digit follows it.
  for (const char* text : {"ab", "a1", "$", "$-", "1", ""}) {
    std::string_view rest = text;
    VarSlot slot;
    EXPECT_FALSE(read_variable(rt, rest, slot)) << text;
  }
  std::string_view underscore = "a_";
  VarSlot slot;
  // An underscore is neither a letter nor a digit, so "a_" reads A and leaves "_".
  EXPECT_TRUE(read_variable(rt, underscore, slot));
  EXPECT_EQ(underscore, "_");
}

TEST_F(Scanner, NameTableHoldsOneHundredAndOneNames) {
  // Named slots follow the 26 letter slots, so $v0 gets 26 and $v100 gets 126; these 101 names
  // fill the table.
  for (int i = 0; i < 101; ++i) {
    std::string_view rest;
    const std::string text = "$v" + std::to_string(i);
    rest = text;
    VarSlot slot;
    ASSERT_TRUE(read_variable(rt, rest, slot)) << text;
    EXPECT_EQ(slot, 26 + i);
  }
  std::string_view extra = "$outra";
  VarSlot slot;
  std::string value;
  EXPECT_FALSE(read_variable(rt, extra, slot));
  // Set again so read_value starts from the same text, whatever the refused read left in extra.
  extra = "$outra";
  // Both readers refuse the 102nd name, and the spoken message shows it upper-cased.
  EXPECT_FALSE(read_value(rt, extra, value));
  ASSERT_FALSE(said().empty());
  EXPECT_EQ(said().back(), "Limite de 101 nomes de variáveis excedido: $OUTRA"_cp);
  // Names already known still work.
  std::string_view known = "$V100";
  // Lookup of an existing name ignores case and still succeeds with the table full.
  EXPECT_TRUE(read_variable(rt, known, slot));
  EXPECT_EQ(slot, 126);
}

TEST_F(Scanner, FileNumbersListNamesKeywordsAmpersand) {
  struct FileCase {
    const char* text;
    bool ok;
    int number;
  };
  // A file number is # and one digit from 0 to 9, followed by a blank or the end: "#10" and "#1,"
  // are refused, " #9 x" is accepted.
  for (const FileCase& c : {FileCase{"#0", true, 0}, FileCase{" #9 x", true, 9}, FileCase{"#10", false, 0},
                            FileCase{"#", false, 0}, FileCase{"#a", false, 0}, FileCase{"#1,", false, 0}}) {
    std::string_view rest = c.text;
    int n = -1;
    EXPECT_EQ(read_file_number(rest, n), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(n, c.number) << c.text;
    }
  }

  struct ListCase {
    const char* text;
    bool ok;
    const char* name;
    const char* rest;
  };
  // The character after [ always belongs to the name, so "[]]" yields "]" and "[]" is refused for
  // lack of a closing bracket after it. An unclosed bracket or a missing [ is refused.
  for (const ListCase& c :
       {ListCase{"[Minha lista] x", true, "Minha lista", "x"}, ListCase{"[]]", true, "]", ""},
        ListCase{"[abc", false, "", ""}, ListCase{"[]", false, "", ""}, ListCase{"abc]", false, "", ""}}) {
    std::string_view rest = c.text;
    std::string name;
    EXPECT_EQ(read_list_name(rest, name), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(rest, c.rest);
  }

  std::string_view rest = "teclado  t";
  // The keyword's trailing blank must be matched by a blank in the text; the match ignores case
  // and skips the extra blanks before the next word.
  EXPECT_TRUE(read_keyword(rest, "TECLADO "));
  EXPECT_EQ(rest, "t");
  rest = "tecladot";
  // On a refusal, rest is left as it was.
  EXPECT_FALSE(read_keyword(rest, "TECLADO "));
  EXPECT_EQ(rest, "tecladot");

  rest = "\"a\" & ";
  // Removes the & and the blanks before it; called again, it finds no & and returns false.
  EXPECT_TRUE(take_trailing_ampersand(rest));
  EXPECT_EQ(rest, "\"a\"");
  EXPECT_FALSE(take_trailing_ampersand(rest));
  rest = "&";
  EXPECT_TRUE(take_trailing_ampersand(rest));
  EXPECT_EQ(rest, "");
}

TEST(Text, KeyText) {
  // Printable keys come back as themselves; control codes as "#n"; extended keys as "#0#n".
  EXPECT_EQ(key_text('d', false), "d");
  EXPECT_EQ(key_text(' ', false), " ");
  EXPECT_EQ(key_text(13, false), "#13");
  EXPECT_EQ(key_text(10, false), "#10");
  EXPECT_EQ(key_text(27, false), "#27");
  EXPECT_EQ(key_text(59, true), "#0#59");
  EXPECT_EQ(key_text(72, true), "#0#72");
  // With the flags, three 0/1 digits come first: bit 1 sets the first, bit 2 the second, bit 4 the
  // third, so 2|4 gives "011".
  EXPECT_EQ(key_text(13, false, true, 0), "000#13");
  EXPECT_EQ(key_text('A', false, true, 1), "100#65");
  EXPECT_EQ(key_text(68, true, true, 2 | 4), "011#0#68");
}

// SEJA is where the readers meet: its forms, its functions and the words
// that stand alone.
TEST_F(Scanner, SejaForms) {
  // Calls SEJA through the same dispatch a script line uses, so the whole argument parsing is
  // exercised.
  auto seja = [&](const std::string& args) { return dispatch_command(rt, "SEJA", args); };
  auto x = [&] { return variable(rt, 'X' - 'A'); };
  struct Case {
    const char* args;
    const char* value;
  };
  // The = is optional and may touch its neighbours. PALAVRA treats a run of blanks between words
  // as one gap, but a leading blank makes the first word empty. POS is 1-based, with 0 for no
  // match or an empty needle. CHR "#321" yields 'A', as 321 - 256 = 65. RAND with 0, -5 or 1 gives
  // 0.
  const Case cases[] = {
      {"x = \"#13\"", "#13"},
      {"x \"#13\"", "#13"},
      {"x=\"a\"", "a"},
      {"x \"data\"", "data"},
      {"x tamanho \"\"", "0"},
      {"x TAMANHO \"abc\"", "3"},
      {"x maiusc \"ação\""_cp, "AÇÃO"_cp},
      {"x trim \"  a b \t\"", "a b"},
      {"x pos \"<li>\" \"ab<li>c<li>\"", "3"},
      {"x pos \"\" \"abc\"", "0"},
      {"x pos \"z\" \"abc\"", "0"},
      {"x palavra 2 \"um  dois três\""_cp, "dois"},
      {"x palavra 3 \"um  dois três\""_cp, "três"_cp},
      {"x palavra 5 \"um  dois três\""_cp, ""},
      {"x palavra 1 \" um\"", ""},
      {"x palavra 2147483647 \"a b\"", ""},
      {"x chr \"#65\"", "A"},
      {"x chr \"100#13\"", "\r"},
      {"x chr \"#0#59\"", ""},
      {"x chr \"#321\"", "A"},
      {"x chr \"210#65\"", ""},
      {"x chr \"65\"", ""},
      {"x asc \"A\"", "#65"},
      {"x asc \"é\""_cp, "#233"},
      {"x asc \"ab\"", ""},
      {"x rand 0", "0"},
      {"x rand -5", "0"},
      {"x rand 1", "0"},
      {"x crlf", "\r\n"},
  };
  for (const Case& c : cases) {
    // Preset to "antes" so that a case storing nothing would be caught.
    variable(rt, 'X' - 'A') = "antes";
    EXPECT_TRUE(seja(c.args)) << c.args;
    EXPECT_EQ(x(), c.value) << c.args;
  }

  // Each of these is refused without storing anything, including the division by zero in "x (1/0)"
  // and "x tamanhox", where the function word is not followed by its blank.
  for (const char* bad : {"", "x", "x =", "1 2", "ab 1", "x 12 34", "x abc", "x palavra 0 \"a\"",
                          "x palavra \"a\" \"b\"", "x rand \"dez\"", "x tamanho \"a\" \"b\"", "x pos \"a\"",
                          "x (1/0)", "x \"a\" sobra", "x tamanhox"}) {  // a function word needs its blank
    variable(rt, 'X' - 'A') = "antes";
    EXPECT_FALSE(seja(bad)) << bad;
    EXPECT_EQ(x(), "antes") << bad;
  }
}

TEST_F(Scanner, SejaClockWords) {
  ASSERT_TRUE(dispatch_command(rt, "SEJA", "d data"));
  ASSERT_TRUE(dispatch_command(rt, "SEJA", "h HORA"));
  ASSERT_TRUE(dispatch_command(rt, "SEJA", "w Dia"));
  // Only the separator positions are checked: "/" at 2 and 5 in the date, ":" at 2 and 5 in the
  // time.
  const std::string d = variable(rt, 'D' - 'A'), h = variable(rt, 'H' - 'A'), w = variable(rt, 'W' - 'A');
  ASSERT_EQ(d.size(), 10u) << d;
  EXPECT_TRUE(d[2] == '/' && d[5] == '/') << d;
  ASSERT_EQ(h.size(), 8u) << h;
  EXPECT_TRUE(h[2] == ':' && h[5] == ':') << h;
  const std::set<std::string> days = {"Domingo", "Segunda", "Terça"_cp, "Quarta",
                                      "Quinta",  "Sexta",   "Sábado"_cp};
  EXPECT_TRUE(days.count(w)) << w;

  // TEMPO counts hundredths from the start of the module.
  ASSERT_TRUE(dispatch_command(rt, "SEJA", "a tempo"));
  delay_pumping(rt, 1500);
  ASSERT_TRUE(dispatch_command(rt, "SEJA", "b tempo"));
  int32_t a, b;
  ASSERT_TRUE(to_integer(variable(rt, 0), a));
  ASSERT_TRUE(to_integer(variable(rt, 1), b));
  EXPECT_GE(a, 0);
  // The exact difference, 1500 ms / 10 = 150, relies on the delay moving the clock by exactly its
  // length.
  EXPECT_EQ(b - a, 150);

  rt.params = {"um", "dois três"_cp};
  ASSERT_TRUE(dispatch_command(rt, "SEJA", "p params"));
  // The count of parameters comes first, then each parameter, all joined by single blanks.
  EXPECT_EQ(variable(rt, 'P' - 'A'), "2 um dois três"_cp);
}

TEST_F(Scanner, RandomSequenceRepeatsUntilRandomiza) {
  auto draw = [](InterpreterRuntime& r) {
    std::string seq;
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(dispatch_command(r, "SEJA", "x rand 1000"));
      const std::string v = variable(r, 'X' - 'A');
      int32_t n;
      EXPECT_TRUE(to_integer(v, n));
      EXPECT_TRUE(n >= 0 && n < 1000) << v;
      seq += v + ",";
    }
    return seq;
  };
  const std::string first = draw(rt);
  // A second runtime started from scratch draws the same 20 values, so the generator begins from a
  // fixed state on each module start.
  InterpreterRuntime other(platform::make_headless_platform({.fast_clock = true}));
  interpreter_module_start(other);
  EXPECT_EQ(draw(other), first);
  // RANDOMIZA takes no argument; a trailing "1" makes it fail.
  EXPECT_FALSE(dispatch_command(rt, "RANDOMIZA", "1"));
  EXPECT_TRUE(dispatch_command(rt, "RANDOMIZA", ""));
}

}  // namespace
}  // namespace cantoria
