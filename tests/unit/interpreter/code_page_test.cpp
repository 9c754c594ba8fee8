// Command words, keywords and messages are Windows-1252 bytes whichever
// compiler built the program. The bytes are spelt out as escapes here, so the
// test does not lean on the literal conversion it checks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "console/console.h"
#include "interpreter/dispatch.h"
#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter/interpreter_runtime.h"
#include "platform/headless/headless.h"
#include "text/encoding.h"

namespace cantoria {
namespace {

TEST(CodePage, AccentedCommandWordsAreWindows1252) {
  std::set<std::string_view> words;
  for (const CommandEntry& e : command_table()) {
    words.insert(e.word);
    EXPECT_FALSE(looks_like_utf8(e.word)) << cp1252_to_utf8(e.word);
  }
  for (std::string_view w : {"T\xCDTULO", "L\xCA", "SEN\xC3O"})
    EXPECT_EQ(words.count(w), 1u) << cp1252_to_utf8(w);
}

class CodePageRun : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.transcript.enabled = true;
    console_module_start(rt, "teste");
    interpreter_module_start(rt);
  }
  std::string said() const {
    std::string out;
    for (const std::string& line : rt.transcript.lines)
      if (line.starts_with("say ")) out += line.substr(4) + "|";
    return out;
  }
  std::string screen_row(int row, int length) const {
    std::string out;
    for (int column = 1; column <= length; ++column)
      out += static_cast<char>(console_char_at(rt, column, row));
    return out;
  }
  InterpreterRuntime rt{platform::make_headless_platform({.fast_clock = true})};
};

TEST_F(CodePageRun, MessagesReachTranscriptAndScreenAsWindows1252) {
  EXPECT_FALSE(execute_line(rt, "seja x (1/0)"));
  EXPECT_FALSE(execute_line(rt, "fi\xE7\xE3"));
  EXPECT_EQ(said(), "Divis\xE3o por zero|Comando inv\xE1lido: FI\xC7\xC3|");
  EXPECT_EQ(screen_row(1, 16), "Divis\xE3o por zero");
  EXPECT_EQ(screen_row(2, 22), "Comando inv\xE1lido: FI\xC7\xC3");
  // The screen file is UTF-8 made from those bytes.
  EXPECT_TRUE(console_screen_text(rt).starts_with("Divis\xC3\xA3o por zero\n")) << console_screen_text(rt);
}

TEST_F(CodePageRun, TypedAccentedWordsAreRecognised) {
  // SEN\xC3O is a block word, refused on a one-line SE; N\xC3O negates a condition.
  EXPECT_FALSE(execute_line(rt, "SEN\xC3O", true));
  EXPECT_TRUE(execute_line(rt, "se n\xE3o 1 = 2 seja x 1"));
  EXPECT_EQ(variable(rt, 'X' - 'A'), "1");
  EXPECT_TRUE(execute_line(rt, "t\xEDtulo \"J\xE1\""));  // T\xCDTULO: the same handler as TITULO
  EXPECT_EQ(rt.console.title, "J\xE1");
  EXPECT_EQ(said().find("inv\xE1lido"), std::string::npos) << said();
}

}  // namespace
}  // namespace cantoria
