// The magnifier band: which part of the text it shows as the position
// moves, which character it picks out, and that the forms draw and erase it.
#include "forms/magnifier.h"

#include <gtest/gtest.h>

#include "forms/line_input.h"
#include "forms_fixture.h"

namespace cantoria {
namespace {

using testing::FormsSession;

struct ViewCase {
  const char* name;
  int zoom;
  int start_before;
  int position;
  const char* shown;  // trailing blanks included
  int highlight;
  int start_after;
};

const std::string k30 = "abcdefghijklmnopqrstuvwxyz0123";

const ViewCase kViewCases[] = {
    // 20 characters at zoom 4: position 25 shows 5-24 and picks out 24 ("x").
    {"ScrollsRightToKeepPosition", 4, 1, 25, "efghijklmnopqrstuvwx", 19, 5},
    {"PositionOneHighlightsNothing", 4, 1, 1, "abcdefghijklmnopqrst", -1, 1},
    {"PositionTwoHighlightsTheFirst", 4, 1, 2, "abcdefghijklmnopqrst", 0, 1},
    {"MovingLeftScrollsBack", 4, 10, 6, "efghijklmnopqrstuvwx", 0, 5},
    {"PositionBelowOneCountsAsOne", 4, 1, -3, "abcdefghijklmnopqrst", -1, 1},
    {"StaysWhileThePositionIsInView", 4, 5, 15, "efghijklmnopqrstuvwx", 9, 5},
    {"PastTheTextShowsBlanks", 8, 1, 35, "yz0123    ", 9, 25},
    {"ZoomOneShowsEighty", 1, 1, 3, nullptr, 1, 1},
};

class ViewTable : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewTable, Shows) {
  const ViewCase& c = GetParam();
  int start = c.start_before;
  const MagnifierView view = magnifier_view(start, c.zoom, k30, c.position);
  const std::string expected = c.shown ? c.shown : k30 + std::string(50, ' ');
  EXPECT_EQ(view.text, expected);
  EXPECT_EQ(view.highlight, c.highlight);
  EXPECT_EQ(start, c.start_after);
}

INSTANTIATE_TEST_SUITE_P(Positions, ViewTable, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Magnifier, OffDrawsNothing) {
  FormsSession f("ab{Enter}");
  std::string text;
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.window->band_calls(), 0);
}

TEST(Magnifier, BandUsesItsOwnColoursThroughTheColourTable) {
  FormsSession f("");
  f.rt.console.colour_table[14] = 1;  // TABCORES may send code 14 to blue
  magnifier_startup(f.rt, 4, 14, 6, 3);
  magnifier_draw(f.rt, "casa", 3);
  ASSERT_TRUE(f.window->band().has_value());
  const platform::MagnifierBand& band = *f.window->band();
  EXPECT_EQ(band.zoom, 4);
  EXPECT_EQ(band.text, "casa" + std::string(16, ' '));
  EXPECT_EQ(band.highlight, 1);
  EXPECT_EQ(band.text_colour.b, 255);
  EXPECT_EQ(band.text_colour.r, 0);
  EXPECT_EQ(band.background_colour.r, 68);
  EXPECT_EQ(band.highlight_colour.g, 255);
  magnifier_erase(f.rt);
  EXPECT_FALSE(f.window->band().has_value());
}

// The line input shows the field with the last typed character picked out
// and takes the band away when the input ends.
TEST(Magnifier, LineInputDrawsTheFieldAndErasesAtTheEnd) {
  FormsSession f("abc{Enter}");
  magnifier_startup(f.rt, 2, 14, 6, 3);
  int draws_before = f.window->band_calls();
  std::string text;
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_GT(f.window->band_calls() - draws_before, 4);
  EXPECT_FALSE(f.window->band().has_value());
}

TEST(Magnifier, FactorOutOfRangeIsKeptInRange) {
  FormsSession f("");
  magnifier_startup(f.rt, 25, 14, 6, 3);
  EXPECT_EQ(f.rt.forms.magnifier.zoom, 10);
  magnifier_startup(f.rt, -1, 14, 6, 3);
  EXPECT_EQ(f.rt.forms.magnifier.zoom, 0);
}

}  // namespace
}  // namespace cantoria
