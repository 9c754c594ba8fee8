// Drawing the grid on a terminal: which colours a terminal gets and what
// bytes a row of cells becomes.
#include "platform/terminal/terminal_screen.h"

#include <gtest/gtest.h>

namespace cantoria::platform::terminal {
namespace {

constexpr Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},   {0, 255, 255},   {255, 0, 0},     {142, 0, 142},
    {68, 34, 34},    {192, 192, 192}, {40, 40, 40},  {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0}, {255, 255, 255},
};

TEST(TerminalScreen, ChoosesTheColourDepthTheTerminalAnnounces) {
  struct Case {
    const char* colorterm;
    const char* term;
    ColourDepth expected;
  } cases[] = {
      {"truecolor", "xterm-256color", ColourDepth::TrueColour},
      {"24bit", "xterm", ColourDepth::TrueColour},
      {nullptr, "xterm-256color", ColourDepth::Indexed256},
      {"", "screen-256color", ColourDepth::Indexed256},
      {nullptr, "linux", ColourDepth::Basic16},
      {nullptr, nullptr, ColourDepth::Basic16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(none)"));
    EXPECT_EQ(colour_depth_from_env(c.colorterm, c.term), c.expected);
  }
  EXPECT_TRUE(locale_is_utf8(nullptr, nullptr, "pt_BR.UTF-8"));
  EXPECT_TRUE(locale_is_utf8(nullptr, nullptr, nullptr));
  EXPECT_FALSE(locale_is_utf8(nullptr, "pt_BR.ISO-8859-1", "pt_BR.UTF-8"));
  EXPECT_TRUE(locale_is_utf8("pt_BR.utf8", "pt_BR.ISO-8859-1", nullptr));
}

TEST(TerminalScreen, AttributeColoursInEachDepth) {
  // Yellow (14) on blue (1).
  EXPECT_EQ(sgr_for(0x1E, kPalette, ColourDepth::TrueColour), "\x1b[0;38;2;255;255;0;48;2;0;0;255m");
  EXPECT_EQ(sgr_for(0x1E, kPalette, ColourDepth::Indexed256), "\x1b[0;38;5;226;48;5;21m");
  EXPECT_EQ(sgr_for(0x1E, kPalette, ColourDepth::Basic16), "\x1b[0;93;44m");
  // White on black, and the grey of colour 8 (40, 40, 40) as a grey step.
  EXPECT_EQ(sgr_for(0x0F, kPalette, ColourDepth::Basic16), "\x1b[0;97;40m");
  EXPECT_EQ(sgr_for(0x08, kPalette, ColourDepth::Indexed256), "\x1b[0;38;5;235;48;5;16m");
}

TEST(TerminalScreen, DrawsRunsWithOneColourChangeEach) {
  const uint8_t chars[8] = {'a', 0xE3, 'b', 7, 'c', 0x80, 'd', 'e'};
  const uint8_t attrs[8] = {0x0F, 0x0F, 0x1E, 0x1E, 0x1E, 0x0F, 0x0F, 0x0F};
  const GridView grid{chars, attrs, 4};  // two rows of four
  const std::string white = sgr_for(0x0F, kPalette, ColourDepth::TrueColour);
  const std::string yellow = sgr_for(0x1E, kPalette, ColourDepth::TrueColour);

  std::string out;
  int current = -1;
  draw_cells(out, grid, 0, 0, 4, kPalette, ColourDepth::TrueColour, true, current);
  // A bell in the grid shows as a blank; ã is sent as UTF-8.
  EXPECT_EQ(out, "\x1b[1;1H" + white + "a\xc3\xa3" + yellow + "b ");
  EXPECT_EQ(current, 0x1E);

  out.clear();
  draw_cells(out, grid, 1, 1, 3, kPalette, ColourDepth::TrueColour, false, current);
  // The colour carries over from the previous row; € has no Latin-1 byte.
  EXPECT_EQ(out, "\x1b[2;2H" + white + "?d");
}

}  // namespace
}  // namespace cantoria::platform::terminal
