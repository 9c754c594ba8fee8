// The lexical rules and readers every command uses: what each reader takes,
// what it leaves for the next one, and what it refuses.
#include "interpreter/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "runtime/runtime.h"

namespace cantoria {
namespace {

// What was said ("say" events), in order; other sound events are ignored.
std::vector<std::string> said_lines(const Runtime& rt) {
  std::vector<std::string> out;
  for (const std::string& line : rt.transcript.lines)
    if (line.starts_with("say ")) out.push_back(line);
  return out;
}

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PlatformOptions options;
    options.backends = {"headless"};
    options.fast_clock = true;
    std::string error;
    rt.platform = platform::make_platform(options, error);
    ASSERT_TRUE(rt.platform) << error;
    rt.transcript.enabled = true;
    interpreter_module_start(rt);
  }
  Runtime rt;
};

TEST(Text, UpperCaseCoversWindows1252Letters) {
  EXPECT_EQ(to_upper("abc xyz àçãéêô"), "ABC XYZ ÀÇÃÉÊÔ");
  EXPECT_EQ(to_upper("\xF7\xFF"), "\xD7\xDF");     // 247 -> 215 and 255 -> 223 as well
  EXPECT_EQ(to_upper("\xDF\xB5{~"), "\xDF\xB5{~");  // below 224 and non-letters stay
  EXPECT_EQ(trim(std::string_view("\t \x01 a b \r\n\0", 10)), "a b");
}

TEST(Text, ToInteger) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"12", true, 12},          {"  -7", true, -7},         {"+5", true, 5},
      {"$ff", true, 255},        {"x1F", true, 31},          {"0X10", true, 16},
      {"-0x10", true, -16},      {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
      {"007", true, 7},          {"", false, 0},             {" ", false, 0},
      {"12 ", false, 0},         {"2147483648", false, 0},   {"-2147483649", false, 0},
      {"0x", false, 0},          {"$", false, 0},            {"1a", false, 0},
      {"--1", false, 0},         {"+", false, 0},            {"\t5", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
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
      {"é", false, "", ""},
      {"(1+2", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string_view rest = c.text;
    std::string value;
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
  EXPECT_TRUE(read_variable(rt, underscore, slot));
  EXPECT_EQ(underscore, "_");
}

TEST_F(Scanner, NameTableHoldsOneHundredAndOneNames) {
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
  extra = "$outra";
  EXPECT_FALSE(read_value(rt, extra, value));
  ASSERT_FALSE(said_lines(rt).empty());
  EXPECT_EQ(said_lines(rt).back(), "say Limite de 101 nomes de variáveis excedido: $OUTRA");
  // Names already known still work.
  std::string_view known = "$V100";
  EXPECT_TRUE(read_variable(rt, known, slot));
  EXPECT_EQ(slot, 126);
}

TEST_F(Scanner, FileNumbersListNamesKeywordsAmpersand) {
  struct FileCase {
    const char* text;
    bool ok;
    int number;
  };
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
  for (const ListCase& c : {ListCase{"[Minha lista] x", true, "Minha lista", "x"}, ListCase{"[]]", true, "]", ""},
                            ListCase{"[abc", false, "", ""}, ListCase{"[]", false, "", ""},
                            ListCase{"abc]", false, "", ""}}) {
    std::string_view rest = c.text;
    std::string name;
    EXPECT_EQ(read_list_name(rest, name), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(rest, c.rest);
  }

  std::string_view rest = "teclado  t";
  EXPECT_TRUE(read_keyword(rest, "TECLADO "));
  EXPECT_EQ(rest, "t");
  rest = "tecladot";
  EXPECT_FALSE(read_keyword(rest, "TECLADO "));
  EXPECT_EQ(rest, "tecladot");

  rest = "\"a\" & ";
  EXPECT_TRUE(take_trailing_ampersand(rest));
  EXPECT_EQ(rest, "\"a\"");
  EXPECT_FALSE(take_trailing_ampersand(rest));
  rest = "&";
  EXPECT_TRUE(take_trailing_ampersand(rest));
  EXPECT_EQ(rest, "");
}

TEST(Text, KeyText) {
  EXPECT_EQ(key_text('d', false), "d");
  EXPECT_EQ(key_text(' ', false), " ");
  EXPECT_EQ(key_text(13, false), "#13");
  EXPECT_EQ(key_text(10, false), "#10");
  EXPECT_EQ(key_text(27, false), "#27");
  EXPECT_EQ(key_text(59, true), "#0#59");
  EXPECT_EQ(key_text(72, true), "#0#72");
  EXPECT_EQ(key_text(13, false, true, 0), "000#13");
  EXPECT_EQ(key_text('A', false, true, 1), "100#65");
  EXPECT_EQ(key_text(68, true, true, 2 | 4), "011#0#68");
}

}  // namespace
}  // namespace cantoria
