// TRANSFERE: text between a variable and the clipboard.

#include "interpreter_fixture.h"
#include "text/literal.h"

namespace cantoria::testing {
namespace {

using TransfereTest = InterpreterTest;

TEST_F(TransfereTest, MovesTextBothWaysThroughTheClipboard) {
  ASSERT_TRUE(run({"seja $url \"http://127.0.0.1/v?id=1 ção\""_cp, "transfere de $url", "transfere para x"}));
  EXPECT_EQ(var('X'), "http://127.0.0.1/v?id=1 ção"_cp);
  std::string on_clipboard;
  ASSERT_TRUE(rt.platform->clipboard->get_text(on_clipboard));
  EXPECT_EQ(on_clipboard, "http://127.0.0.1/v?id=1 ção");  // utf8-literal
}

TEST_F(TransfereTest, KeywordAndVariableAreRequired) {
  for (const char* line : {"transfere $x", "transfere de", "transfere de x y", "transfere para \"x\""}) {
    start();
    EXPECT_FALSE(run({line})) << line;
  }
  start();
  EXPECT_TRUE(run({"TRANSFERE Para y"}));
  EXPECT_EQ(var('Y'), "");  // nothing on the clipboard yet
}

}  // namespace
}  // namespace cantoria::testing
