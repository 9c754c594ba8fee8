// Windows command lines become argument lists by the C runtime's rules, so
// what a script quotes reaches the program exactly and nothing is a shell.
#include "automation/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cantoria {
namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Args args;
};

TEST(CommandLine, SplitsByTheWindowsRules) {
  const SplitCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"wget", {"wget"}},
      {"wget -O \"temp\\vdrs.tmp\" http://x/?a=1&b=2", {"wget", "-O", "temp\\vdrs.tmp", "http://x/?a=1&b=2"}},
      {"\"c:\\Program Files\\x.exe\" -a  b", {"c:\\Program Files\\x.exe", "-a", "b"}},
      // The program is taken plainly: its backslashes stay, its quote ends it.
      {"c:\\tools\\a\\\"b c", {"c:\\tools\\a\\\"b", "c"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},              // 3 backslashes + quote: one backslash, a quote
      {"p \"a\\\\\" b", {"p", "a\\", "b"}},           // 2 backslashes + quote: one backslash, quote closes
      {"p a\\\\b", {"p", "a\\\\b"}},                  // backslashes not before a quote stay
      {"p \"\" x", {"p", "", "x"}},                   // an empty quoted argument
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},  // doubled quote inside quotes
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p \"unclosed arg", {"p", "unclosed arg"}},
      {"p\t$(id) ; `id` | x > y", {"p", "$(id)", ";", "`id`", "|", "x", ">", "y"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(split_windows_command_line(c.line), c.args) << c.line;
}

TEST(CommandLine, ProgramAndParametersAsExecutaSplitsThem) {
  struct Case {
    const char* value;
    const char* program;
    const char* parameters;
  };
  const Case cases[] = {
      {"\"c:\\my dir\\p.exe\" -x", "c:\\my dir\\p.exe", "-x"},
      {"\"c:\\my dir\\p.exe\"", "c:\\my dir\\p.exe", ""},
      {"\"no closing quote", "no closing quote", ""},
      {"wget  -O x", "wget", " -O x"},  // untrimmed after the first blank
      {"http://example.com/", "http://example.com/", ""},
  };
  for (const Case& c : cases) {
    const ProgramCall call = split_program_and_parameters(c.value);
    EXPECT_EQ(call.program, c.program) << c.value;
    EXPECT_EQ(call.parameters, c.parameters) << c.value;
  }
}

TEST(CommandLine, WebAddresses) {
  for (const char* yes : {"http://a.b", "https://www.youtube.com/watch?v=x", "www.example.com", "WWW.X.COM",
                          "mailto:a@b.c", "ftp://x"})
    EXPECT_TRUE(is_web_address(yes)) << yes;
  for (const char* no : {"temp\\vdrs.tmp", "c:\\x", "wget", "a b://c", "://x", ""})
    EXPECT_FALSE(is_web_address(no)) << no;
}

}  // namespace
}  // namespace cantoria
