// From a line to a handler: the command table, what a line that does nothing
// is, the restricted form, unknown words and tracing.
#include "interpreter/dispatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter_fixture.h"
#include "interpreter/interpreter_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

class Dispatch : public testing::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    rt.interp.stop_flag = false;
  }
};

TEST(CommandTable, SeventyFiveCommandsWithThreeAccentedForms) {
  const auto table = command_table();
  EXPECT_EQ(table.size(), 78u);
  std::set<std::string_view> words;
  // Seventy-five commands, each its own handler.
  std::set<CommandHandler> handlers;
  for (const CommandEntry& e : table) {
    EXPECT_EQ(to_upper(e.word), e.word);
    EXPECT_TRUE(words.insert(e.word).second) << e.word;
    handlers.insert(e.handler);
  }
  EXPECT_EQ(handlers.size(), 75u);
  auto handler_of = [&](std::string_view w) {
    for (const CommandEntry& e : table)
      if (e.word == w) return e.handler;
    return CommandHandler{};
  };
  EXPECT_EQ(handler_of("LÊ"_cp), handler_of("LE"));
  EXPECT_EQ(handler_of("TÍTULO"_cp), handler_of("TITULO"));
  EXPECT_EQ(handler_of("SENÃO"_cp), handler_of("SENAO"));
  EXPECT_NE(handler_of("LE"), CommandHandler{});
  EXPECT_EQ(table.front().word, "MIDI");
  EXPECT_EQ(table.back().word, "DECODBASE64");
}

TEST_F(Dispatch, CommandWordsIgnoreCase) {
  for (const char* line : {"SEJA x 1", "seja x 2", "Seja x 3"}) EXPECT_TRUE(execute_line(rt, line)) << line;
  EXPECT_EQ(var('X'), "3");
  // Accented words reach their handler in either case: SENÃO refuses an argument silently.
  for (const char* line : {"senão x"_cp, "SENÃO x"_cp, "Senao x"}) {
    rt.transcript.lines.clear();
    EXPECT_FALSE(execute_line(rt, line)) << line;
    EXPECT_TRUE(said().empty()) << line;
  }
}

TEST_F(Dispatch, UnknownWordEndsWithItsUpperCaseName) {
  EXPECT_FALSE(execute_line(rt, "  foo bar"));
  EXPECT_TRUE(rt.interp.error_flag);
  EXPECT_EQ(rt.interp.last_command_word, "FOO");
  ASSERT_EQ(said().size(), 1u);
  EXPECT_EQ(said()[0], "Comando inválido: FOO"_cp);

  rt.transcript.lines.clear();
  EXPECT_FALSE(execute_line(rt, "fiçã"_cp));
  EXPECT_EQ(said().at(0), "Comando inválido: FIÇÃ"_cp);

  // Only the blank ends a command word.
  rt.transcript.lines.clear();
  EXPECT_FALSE(execute_line(rt, "seja\tx 1"));
  EXPECT_EQ(said().at(0), "Comando inválido: SEJA\tX"_cp);
}

TEST_F(Dispatch, LinesThatDoNothing) {
  for (bool restricted : {false, true}) {
    for (const char* line : {"", "    ", "\t\r", "* comentário"_cp, "*", "@rotulo", "   @recuado", "\t* x"}) {
      rt.interp.error_flag = true;
      EXPECT_TRUE(execute_line(rt, line, restricted)) << line;
      EXPECT_TRUE(rt.interp.error_flag) << "error_flag touched by: " << line;
    }
  }
  EXPECT_TRUE(said().empty());
}

TEST_F(Dispatch, RestrictedFormRefusesBlockWords) {
  for (const char* line : {"FIM SE", "fim enquanto", "REPETE r 3", "enquanto 1 = 1", "SENAO", "SENÃO"_cp}) {
    rt.interp.error_flag = false;
    EXPECT_FALSE(execute_line(rt, line, true)) << line;
    EXPECT_FALSE(rt.interp.error_flag) << line;
  }
  EXPECT_TRUE(said().empty());
  EXPECT_TRUE(execute_line(rt, "seja x 5", true));
  EXPECT_EQ(var('X'), "5");
}

TEST_F(Dispatch, NestedOneLineConditionsAreBounded) {
  std::string line;
  for (int i = 0; i < 20; ++i) line += "se 1 = 1 ";
  EXPECT_TRUE(execute_line(rt, line + "seja x 7"));
  EXPECT_EQ(var('X'), "7");

  line.clear();
  for (int i = 0; i < 100000; ++i) line += "se 1=1 ";
  EXPECT_FALSE(execute_line(rt, line + "seja x 8"));
  EXPECT_EQ(var('X'), "7");
  EXPECT_EQ(said().back(), "Comandos encadeados demais numa linha");
}

TEST_F(Dispatch, TracingReportsEachCommandBeforeItRuns) {
  EXPECT_TRUE(execute_line(rt, "debug"));
  EXPECT_TRUE(execute_line(rt, "seja   x   1  "));
  EXPECT_TRUE(execute_line(rt, "debug n"));  // only an upper-case N switches it off
  EXPECT_TRUE(execute_line(rt, "debug -"));
  EXPECT_TRUE(execute_line(rt, "seja x 2"));
  EXPECT_TRUE(execute_line(rt, "DEBUG"));
  EXPECT_TRUE(execute_line(rt, "DEBUG NÃO"_cp));
  const std::vector<std::string> expected = {
      "Debug ligado",    "SEJA x   1",   "DEBUG n",   "Debug ligado",    "DEBUG -",
      "Debug desligado", "Debug ligado", "DEBUG NÃO"_cp, "Debug desligado",
  };
  EXPECT_EQ(said(), expected);
  EXPECT_EQ(var('X'), "2");
}

}  // namespace
}  // namespace cantoria
