// The text grid: writing with its control characters, wrapping, scrolling,
// clearing, cursor moves and colours.
#include <gtest/gtest.h>

#include <string>

#include "../test_runtime.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/headless/headless.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using testing::make_layer_runtime;

std::string row_text(const ConsoleRuntime& rt, int row) {
  std::string text;
  for (int col = 1; col <= kConsoleColumns; ++col) text += static_cast<char>(console_char_at(rt, col, row));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct Cursor {
  int column, row;
};
Cursor cursor(ConsoleRuntime& rt) {
  return {console_column(rt), console_row(rt)};
}

TEST(ConsoleGrid, EightyCharactersLeaveTheCursorPastTheLastColumnUntilTheNextCharacter) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_write(*rt, std::string(80, 'x'));
  EXPECT_EQ(cursor(*rt).column, 81);
  EXPECT_EQ(cursor(*rt).row, 1);

  console_write(*rt, "\r");  // back to the start of the same row
  EXPECT_EQ(cursor(*rt).column, 1);
  EXPECT_EQ(cursor(*rt).row, 1);

  console_write(*rt, std::string(80, 'y') + "z");  // the 81st wraps first
  EXPECT_EQ(row_text(*rt, 1), std::string(80, 'y'));
  EXPECT_EQ(row_text(*rt, 2), "z");
  EXPECT_EQ(cursor(*rt).column, 2);
  EXPECT_EQ(cursor(*rt).row, 2);
}

TEST(ConsoleGrid, LineFeedOnTheLastRowScrollsCharactersAndAttributesUp) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  for (int i = 1; i <= 25; ++i) {
    console_set_foreground(*rt, i % 16);
    console_write(*rt, "linha " + std::to_string(i) + (i < 25 ? "\n" : ""));
  }
  EXPECT_EQ(row_text(*rt, 1), "linha 1");
  console_set_background(*rt, 4);
  console_write(*rt, "\n");
  EXPECT_EQ(row_text(*rt, 1), "linha 2");
  EXPECT_EQ(console_attr_at(*rt, 1, 1), 2);  // the attribute moved with its row
  EXPECT_EQ(row_text(*rt, 24), "linha 25");
  EXPECT_EQ(row_text(*rt, 25), "");
  EXPECT_EQ(console_attr_at(*rt, 80, 25), 0x49);  // the new row takes the current attribute
  EXPECT_EQ(cursor(*rt).column, 1);
  EXPECT_EQ(cursor(*rt).row, 25);
}

TEST(ConsoleGrid, ControlCharacters) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_write(*rt, "\bab\tc\x01\x1f");  // backspace at column 1, tab and controls write nothing
  EXPECT_EQ(row_text(*rt, 1), "abc");
  EXPECT_EQ(cursor(*rt).column, 4);

  console_write(*rt, "\b");  // moves left and blanks the cell
  EXPECT_EQ(row_text(*rt, 1), "ab");
  EXPECT_EQ(cursor(*rt).column, 3);

  console_write(*rt, "\a");  // a bell beeps and writes nothing
  EXPECT_EQ(row_text(*rt, 1), "ab");
  EXPECT_EQ(cursor(*rt).column, 3);
  EXPECT_EQ(testing::headless_window(*rt).beeps(), 1);
  ASSERT_FALSE(rt->transcript.lines.empty());
  EXPECT_EQ(rt->transcript.lines.back(), "beep");

  console_write(*rt, "\ncd");  // line feed: new line, column 1
  EXPECT_EQ(row_text(*rt, 2), "cd");
}

TEST(ConsoleGrid, HighBytesAreStoredAsTheyAre) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_write(*rt, "ação€ÿ"_cp);
  EXPECT_EQ(console_char_at(*rt, 2, 1), 0xE7);
  EXPECT_EQ(console_char_at(*rt, 5, 1), 0x80);
  EXPECT_EQ(console_char_at(*rt, 6, 1), 0xFF);
  // UTF-8 of "ação€ÿ": the screen file is UTF-8.
  EXPECT_EQ(console_screen_text(*rt).substr(0, 12), "a\xC3\xA7\xC3\xA3o\xE2\x82\xAC\xC3\xBF\n");
}

TEST(ConsoleGrid, GotoClampsToTheTextWindow) {
  struct Case {
    int column, row, want_column, want_row;
  };
  const Case cases[] = {{0, 0, 1, 1}, {200, 99, 80, 25}, {-5, 3, 1, 3}, {10, 12, 10, 12}, {80, 25, 80, 25}};
  auto rt = make_layer_runtime<ConsoleRuntime>();
  for (const Case& c : cases) {
    console_goto(*rt, c.column, c.row);
    EXPECT_EQ(console_column(*rt), c.want_column) << c.column << "," << c.row;
    EXPECT_EQ(console_row(*rt), c.want_row) << c.column << "," << c.row;
  }
}

TEST(ConsoleGrid, ClearAndClearToLineEndUseTheCurrentAttribute) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_write(*rt, "primeira\nsegunda linha");
  console_goto(*rt, 4, 2);
  console_set_background(*rt, 1);
  console_clear_to_line_end(*rt);
  EXPECT_EQ(row_text(*rt, 2), "seg");
  EXPECT_EQ(console_attr_at(*rt, 3, 2), 0x0F);
  EXPECT_EQ(console_attr_at(*rt, 4, 2), 0x1F);
  EXPECT_EQ(console_attr_at(*rt, 80, 2), 0x1F);
  EXPECT_EQ(cursor(*rt).column, 4);

  console_clear(*rt);
  EXPECT_EQ(console_screen_text(*rt), std::string(25, '\n'));
  EXPECT_EQ(console_attr_at(*rt, 80, 25), 0x1F);
  EXPECT_EQ(cursor(*rt).column, 1);
  EXPECT_EQ(cursor(*rt).row, 1);
}

TEST(ConsoleGrid, ColoursChangeOnlyTheirNibble) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_set_foreground(*rt, 0x1E);  // only the low four bits count
  EXPECT_EQ(console_attribute(*rt), 0x0E);
  console_set_background(*rt, 0x12);
  EXPECT_EQ(console_attribute(*rt), 0x2E);
  console_write(*rt, "x");
  EXPECT_EQ(console_attr_at(*rt, 1, 1), 0x2E);
}

TEST(ConsoleGrid, ScreenTextHasTwentyFiveLinesWithoutTrailingBlanks) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_goto(*rt, 5, 3);
  console_write(*rt, "meio   ");
  const std::string screen = console_screen_text(*rt);
  EXPECT_EQ(screen, "\n\n    meio\n" + std::string(22, '\n'));
}

// The console core stands alone: no speech, no forms, no interpreter.
TEST(ConsoleGrid, WorksOnTheConsoleLayerAlone) {
  ConsoleRuntime rt(platform::make_headless_platform({.fast_clock = true}));
  console_module_start(rt);
  console_write(rt, "sem janela\n\a");
  EXPECT_EQ(row_text(rt, 1), "sem janela");
  EXPECT_FALSE(console_key_waiting(rt));
  delay_pumping(rt, 100);
  EXPECT_EQ(console_now_ms(rt), 100u);
}

// The settings the window reads when it is created.
TEST(ConsoleSettings, VideoSectionSetsColoursAndTheirLock) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  testing::use_test_config(*rt,
                           "[VIDEO]\nCORFUNDO=1\nCORLETRA=14\nCORESFIXAS=sim\nTABCORES=0,20,2,x,4\n"
                           "CANTOTELA=NAO\n");
  console_write(*rt, "a");
  EXPECT_EQ(console_attr_at(*rt, 1, 1), 0x1E);
  EXPECT_EQ(console_attr_at(*rt, 80, 25), 0x1E);  // the whole grid starts in these colours
  console_set_foreground(*rt, 2);
  console_set_background(*rt, 3);
  EXPECT_EQ(console_attribute(*rt), 0x1E);  // CORESFIXAS=S keeps them

  const platform::Rgb* palette = testing::headless_window(*rt).palette();
  EXPECT_EQ(palette[1].b, 0);    // index 20 is black
  EXPECT_EQ(palette[2].g, 255);  // read before the bad entry
  EXPECT_EQ(palette[3].g, 255);  // the bad entry and all after it keep the identity
  EXPECT_EQ(palette[3].b, 255);
  EXPECT_FALSE(testing::headless_window(*rt).settings().maximized);
}

TEST(ConsoleSettings, DefaultsAreWhiteOnBlackMaximizedWithChangeableColours) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_clear(*rt);
  EXPECT_EQ(console_attribute(*rt), 0x0F);
  console_set_background(*rt, 4);
  EXPECT_EQ(console_attribute(*rt), 0x4F);
  const auto& settings = testing::headless_window(*rt).settings();
  EXPECT_TRUE(settings.maximized);
  EXPECT_EQ(settings.font_face, "Lucida Console");
  EXPECT_EQ(settings.weight, 700);
}

}  // namespace
}  // namespace cantoria
