// Conditions: every operator, the numeric zero-fill of digit strings,
// negation (also of EM) and what does not parse.
#include "interpreter/conditions.h"

#include <gtest/gtest.h>

#include <string>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter_fixture.h"
#include "interpreter/interpreter_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

class Conditions : public testing::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    rt.lists.slots[0] = ListRecord{true, "Cores", {"azul", "007"}};
    rt.lists.slots[1] = ListRecord{true, "vazia", {}};
  }
};

TEST_F(Conditions, Operators) {
  variable(rt, 'L' - 'A') = "<a href=\"/redirect.php?x\">";
  struct Case {
    const char* text;
    bool holds;
  };
  const Case cases[] = {
      {"$x = \"\"", true},
      {"\"\" = \"0\"", false},
      {"\"007\" = \"7\"", true},
      {"\"007\" == \"7\"", false},
      {"\"abc\" = \"ABC\"", true},
      {"\"abc\" == \"ABC\"", false},
      {"\"abc\" == \"abc\"", true},
      {"10 > 9", true},
      {"\"10\" > \"9\"", true},
      {"\"10a\" > \"9a\"", false},
      {"9 < 10", true},
      {"9 <= 9", true},
      {"10 >= 11", false},
      {"1 <> 01", false},
      {"\"a\" <> \"b\"", true},
      {"\"-3\" < \"-30\"", true},
      {"\"-1\" < \"0\"", true},
      {"\"abc\" < \"abcd\"", true},
      {"\"é\" = \"É\""_cp, true},
      {"\"\" < \"0\"", true},
      // A number against a text: the zero-filled number against the upper-cased text.
      {"\"10\" < \"1a\"", true},
      {"\"z\" > 99", true},
      {"\"\" < \"a\"", true},
      {"l *=* \"redirect.php\"", true},
      {"l *=* \"Redirect.php\"", false},
      {"l *=* \"\"", false},
      {"\"abab\" *= \"ab\"", true},
      {"\"abc\" *= \"ab\"", false},
      {"\"abc\" =* \"ab\"", true},
      {"\"abc\" =* \"\"", false},
      {"\"abc\" *= \"\"", false},
      {"10>9", true},
      {"\"a\"=\"A\"", true},
      // Digit strings beyond 21 characters keep their value.
      {"\"1000000000000000000000\" = \"0\"", false},
      {"\"1000000000000000000000\" > \"999999999999999999999\"", true},
      {"\"00000000000000000000000007\" = \"7\"", true},
      // Negation, with or without a blank after it.
      {"não 1 = 2"_cp, true},
      {"NAO 1 = 1", false},
      {"Não\"a\" = \"a\""_cp, false},
      // EM: the normalised value against every item.
      {"\"AZUL\" em [Cores]", true},
      {"7 EM [Cores]", true},
      {"\"verde\" Em [Cores]", false},
      {"não \"verde\" em [Cores]"_cp, true},
      {"não \"azul\" em [Cores]"_cp, false},
      {"não \"x\" em [vazia]"_cp, true},
      {"\"x\" em [vazia]", false},
  };
  for (const Case& c : cases) {
    const ConditionResult r = evaluate_condition(rt, c.text);
    EXPECT_TRUE(r.parsed) << c.text;
    EXPECT_EQ(r.holds, c.holds) << c.text;
    EXPECT_EQ(r.rest, "") << c.text;
  }
}

TEST_F(Conditions, RestIsWhatFollows) {
  const ConditionResult r = evaluate_condition(rt, "1 = 1  escreve \"sim\"  ");
  EXPECT_TRUE(r.parsed);
  EXPECT_TRUE(r.holds);
  EXPECT_EQ(r.rest, "escreve \"sim\"");
}

TEST_F(Conditions, WhatDoesNotParse) {
  for (const char* text :
       {"", "não"_cp, "nao  ", "1", "1 =", "1 ! 2", "1 = $", "\"a\" em [Cores", "\"a\" em [Outra]",
        "\"a\" em [cores]", "\"a\" em Cores", "(1/0) = 1", "1 = (1+"}) {
    EXPECT_FALSE(evaluate_condition(rt, text).parsed) << text;
  }
}

TEST(ComparisonForm, ZeroFill) {
  EXPECT_EQ(comparison_form(""), std::string(20, '0'));
  EXPECT_EQ(comparison_form("7"), std::string(20, '0') + "7");
  EXPECT_EQ(comparison_form("-7"), "-7");
  EXPECT_EQ(comparison_form("abc"), "ABC");
  EXPECT_EQ(comparison_form(std::string(25, '0') + "12"), std::string(19, '0') + "12");
}

}  // namespace
}  // namespace cantoria
