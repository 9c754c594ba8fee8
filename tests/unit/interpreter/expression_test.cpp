// Arithmetic in parentheses: precedence, truncation, the variables it reads,
// and the inputs that must fail without crashing: division by zero, early
// ends, overflow, runaway nesting.
#include "interpreter/expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter_fixture.h"
#include "interpreter/interpreter_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

class Expression : public testing::InterpreterTest {
 protected:
  // The value of "(text)", or "FAIL".
  std::string value_of(const std::string& text) {
    const std::string source = "(" + text + ")";
    std::string_view rest = source;
    std::string value;
    if (!read_value(rt, rest, value)) return "FAIL";
    return rest.empty() ? value : "LEFTOVER";
  }
};

TEST_F(Expression, Evaluates) {
  VarSlot slot;
  std::string_view name = "$cinco";
  ASSERT_TRUE(read_variable(rt, name, slot));
  variable(rt, slot) = "5";
  variable(rt, 'X' - 'A') = "-4";
  variable(rt, 'H' - 'A') = "$10";

  struct Case {
    const char* text;
    const char* value;
  };
  const Case cases[] = {
      {"2+3*4", "14"},
      {"(2+3)*4", "20"},
      {"-(7/2)", "-3"},
      {"$cinco*2+1", "11"},
      {"$CINCO * 2 + 1", "11"},
      {"10/3", "3"},
      {"-5/2", "-2"},
      {"7-2-1", "4"},
      {"100/10/5", "2"},
      {"x*x", "16"},
      {"--3", "3"},
      {"h+1", "17"},
      {" 1 ", "1"},
      {"0", "0"},
      {"2147483647", "2147483647"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.text), c.value) << c.text;
}

TEST_F(Expression, MalformedInputFails) {
  variable(rt, 'T' - 'A') = "abc";
  variable(rt, 'E' - 'A') = "";
  for (const char* text : {"1+", "", "()", "1 2", "*2", "+2", "t+1", "e+1", "1+$", "(1", "ab", "1.5",
                           "2147483648", "1\t+1", "$semvalor"})
    EXPECT_EQ(value_of(text), "FAIL") << text;
  for (const auto& line : rt.transcript.lines) EXPECT_EQ(line.find("Divisão"_cp), std::string::npos) << line;
}

TEST_F(Expression, DivisionByZeroFailsWithMessage) {
  variable(rt, 'Z' - 'A') = "0";
  for (const char* text : {"1/0", "5/(3-3)", "7/z"}) {
    rt.transcript.lines.clear();
    EXPECT_EQ(value_of(text), "FAIL") << text;
    ASSERT_EQ(said().size(), 1u) << text;
    EXPECT_EQ(said()[0], "Divisão por zero"_cp);
  }
}

TEST_F(Expression, OverflowWrapsAroundModulo32Bits) {
  variable(rt, 'M' - 'A') = "-2147483648";
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"2147483647+1", "-2147483648"}, {"-2147483647-2", "2147483647"}, {"65536*65536", "0"},
      {"m/-1", "-2147483648"},         {"-m", "-2147483648"},           {"m-1", "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_of(c.text), c.value) << c.text;
}

TEST_F(Expression, DeepNestingFailsInsteadOfExhaustingTheStack) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(value_of(deep), "FAIL");
  EXPECT_EQ(value_of(std::string(100000, '-') + "1"), "FAIL");
  const std::string fine = std::string(50, '(') + "1" + std::string(50, ')');
  EXPECT_EQ(value_of(fine), "1");
}

}  // namespace
}  // namespace cantoria
