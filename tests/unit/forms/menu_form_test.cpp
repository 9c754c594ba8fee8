// The menu form: moving, marking, what ends a choice, what is drawn and heard.
#include "forms/menu_form.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "console/console.h"
#include "forms_fixture.h"

namespace cantoria {
namespace {

using testing::FormsSession;

// Builds a menu over columns 1 to 20 whose rows run from top to bottom, three rows by default,
// holding items named "item 1" up to "item N", so a test can compare spoken and drawn text with
// the item number.
void make_menu(FormsRuntime& rt, int items, int top = 2, int bottom = 4) {
  menu_create(rt, 1, top, 20, bottom);
  for (int i = 1; i <= items; ++i) menu_add(rt, "item " + std::to_string(i));
}

// One keyed run of a three-row menu: the number the run ends on, the key and extended code of the
// key that ended it (13 for Enter, 27 for Escape, 0 with a code such as 59 for F1), whether the
// choice counts, and how many warning beeps were heard.
struct RunCase {
  const char* name;
  int items;
  int start;
  const char* keys;
  int number;
  uint8_t key, code;
  bool success;
  int warnings;
};

// Per the table, a choice succeeds only when the number lands on an item. Moving before the first
// item gives 0, moving past the last gives items + 1, and both fail with one beep. With 3 items, a
// start of INT32_MAX becomes 4 after PgDn or Up.
const RunCase kRunCases[] = {
    {"DownDownEnter", 3, 1, "{Down}{Down}{Enter}", 3, 13, 0, true, 0},
    {"UpFromFirstGoesBeforeIt", 3, 1, "{Up}{Enter}", 0, 13, 0, false, 1},
    {"PageDownPastTheEnd", 5, 1, "{PgDn}{Enter}", 6, 13, 0, false, 1},
    {"PageUpPastTheStart", 30, 15, "{PgUp}{PgUp}{Enter}", 0, 13, 0, false, 1},
    {"HomeAndEndBeep", 5, 3, "{End}{Home}{Down}{Enter}", 2, 13, 0, true, 2},
    {"ControlPageDownIsEnd", 5, 1, "{Ctrl+PgDn}{Esc}", 5, 27, 0, true, 1},
    {"StartZeroIsBeforeFirst", 3, 0, "{Down}{Enter}", 1, 13, 0, true, 0},
    {"F1Ends", 3, 2, "{F1}", 2, 0, 59, true, 0},
    {"LeftEnds", 3, 2, "{Left}", 2, 0, 75, true, 0},
    {"ControlF9WithoutAltEnds", 3, 1, "{Ctrl+F9}", 1, 0, 102, true, 0},
    {"LetterEnds", 3, 1, "x", 1, 'x', 0, true, 0},
    {"UnassignedExtendedKeyDoesNothing", 3, 1, "{Ins}{Enter}", 1, 13, 0, true, 0},
    {"EmptyMenuNeverSucceeds", 0, 1, "{Down}{Enter}", 1, 13, 0, false, 1},
    // Starts as far out as a number goes: each move lands next to the items.
    {"StartAtTheLargestNumberThenPageDown", 3, INT32_MAX, "{PgDn}{Enter}", 4, 13, 0, false, 1},
    {"StartAtTheLargestNumberThenUp", 3, INT32_MAX, "{Up}{Enter}", 4, 13, 0, false, 1},
    {"StartAtTheLargestNumberKeptWhenNothingMoves", 3, INT32_MAX, "{F1}", INT32_MAX, 0, 59, false, 0},
    {"StartAtTheSmallestNumberThenDown", 3, INT32_MIN, "{Down}{Enter}", 1, 13, 0, true, 0},
    {"StartAtTheSmallestNumberThenPageUp", 3, INT32_MIN, "{PgUp}{Enter}", 0, 13, 0, false, 1},
};

class MenuRunTable : public ::testing::TestWithParam<RunCase> {};

TEST_P(MenuRunTable, Chooses) {
  const RunCase& c = GetParam();
  FormsSession f(c.keys);
  make_menu(f.rt, c.items);
  // The third argument is true, so the item the run starts on is spoken as well.
  const MenuChoice choice = menu_run(f.rt, c.start, true);
  EXPECT_EQ(choice.number, c.number);
  EXPECT_EQ(choice.key, c.key);
  EXPECT_EQ(choice.code, c.code);
  EXPECT_EQ(choice.success, c.success);
  EXPECT_EQ(f.count("warning"), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuRunTable, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Expected sounds are listed in the order heard. The space on item 2 marks it, and a beep follows
// at once.
TEST(MenuForm, SpeaksEachItemReachedAndMarksWithABeep) {
  FormsSession f("{Down} {Down}{Up}{Enter}");
  make_menu(f.rt, 3);
  menu_run(f.rt, 1, true);
  EXPECT_EQ(f.heard({"say", "warning"}),
            (std::vector<std::string>{"say item 1", "say item 2", "warning", "say item 2", "say item 3",
                                      "warning", "say item 2"}));
}

// With the flag off, item 1 is not spoken when the run starts. Each later move is still spoken.
TEST(MenuForm, SpeakFlagOffSilencesOnlyTheFirstPass) {
  FormsSession f("{Down}{Enter}");
  make_menu(f.rt, 3);
  menu_run(f.rt, 1, false);
  EXPECT_EQ(f.heard({"say"}), std::vector<std::string>{"say item 2"});
}

TEST(MenuForm, MarkKeys) {
  FormsSession f(" {Down}+{Down}+-*/{Up}{Up}*{Down}/ {Enter}");
  make_menu(f.rt, 3);
  menu_run(f.rt, 1, false);
  int mark = -1;
  // After "/", only the space on item 2 marked it again.
  menu_item(f.rt, 1, &mark);
  EXPECT_EQ(mark, 0);
  menu_item(f.rt, 2, &mark);
  EXPECT_EQ(mark, 1);
  menu_item(f.rt, 3, &mark);
  EXPECT_EQ(mark, 0);
  // Asking for an item past the last one gives an empty name and sets the mark to 0.
  EXPECT_EQ(menu_item(f.rt, 4, &mark), "");
  EXPECT_EQ(mark, 0);
}

TEST(MenuForm, DrawsCurrentYellowMarkedGreenAndRestoresTheAttribute) {
  FormsSession f("{Down}{Down} {Down}{Enter}");
  console_set_attribute(f.rt, 0x17);
  make_menu(f.rt, 4);
  menu_run(f.rt, 1, false);
  EXPECT_EQ(console_attribute(f.rt), 0x17);
  // Three rows show items 2-4 after scrolling; item 4 is current, 3 marked.
  EXPECT_EQ(f.row(2).substr(0, 21), "item 2              \x20");
  EXPECT_EQ(f.row(4).substr(0, 6), "item 4");
  // Only the foreground nibble of 0x17 changes: 7 becomes 2 (green) for the marked item and E
  // (yellow) for the current one. The blue background 1 is kept.
  EXPECT_EQ(console_attr_at(f.rt, 1, 2), 0x17);
  EXPECT_EQ(console_attr_at(f.rt, 1, 3), 0x12);
  EXPECT_EQ(console_attr_at(f.rt, 1, 4), 0x1E);
  // The console cursor is left on the row of the current item.
  EXPECT_EQ(console_row(f.rt), 4);
}

TEST(MenuForm, LongListScrollsToKeepCurrentVisible) {
  FormsSession f("{PgDn}{PgDn}{Up}{Enter}");
  make_menu(f.rt, 50);
  const MenuChoice choice = menu_run(f.rt, 1, false);
  // Each PgDn moves ten items here: 1 becomes 11, then 21, and Up gives 20. The three rows then
  // show items 19 to 21, with 20 in the middle.
  EXPECT_EQ(choice.number, 20);
  EXPECT_EQ(f.row(2).substr(0, 7), "item 19");
  EXPECT_EQ(f.row(3).substr(0, 7), "item 20");
  EXPECT_EQ(f.row(4).substr(0, 7), "item 21");
}

TEST(MenuForm, ControlCharactersInItemsDoNotShiftTheRow) {
  FormsSession f("{Enter}");
  menu_create(f.rt, 1, 1, 10, 1);
  menu_add(f.rt, "a\tb");
  menu_run(f.rt, 1, false);
  // The tab is drawn as one blank, so the text after it stays in its own column.
  EXPECT_EQ(f.row(1).substr(0, 11), "a b        ");
}

TEST(MenuForm, ControlAltF9RunsTheReviewAndContinues) {
  // Leaving the review beeps twice, which discards a key typed meanwhile.
  FormsSession f("{Press:Ctrl+Alt+F9}{Esc}{Enter}{Enter}");
  make_menu(f.rt, 3);
  const MenuChoice choice = menu_run(f.rt, 1, false);
  EXPECT_EQ(choice.number, 1);
  EXPECT_EQ(choice.key, 13);
  // The count is taken after the second Enter was lost to the exit beeps. The first Enter picks
  // item 1.
  EXPECT_EQ(f.count("warning"), 3);  // entering the review and leaving it
}

TEST(MenuForm, ClearAreaAndCapacity) {
  FormsSession f("");
  make_menu(f.rt, 2);
  console_goto(f.rt, 1, 2);
  console_write(f.rt, "lixo");
  menu_clear_area(f.rt);
  EXPECT_EQ(f.row(2).substr(0, 20), std::string(20, ' '));
  // Clearing blanks the 20 columns of the area and leaves the cursor on the area's top row.
  EXPECT_EQ(console_row(f.rt), 2);
  menu_free(f.rt);
  EXPECT_EQ(menu_item_count(f.rt), 0);

  menu_create(f.rt, 1, 1, 10, 5);
  // kMenuMaxItems adds succeed. The next add fails and leaves the count unchanged.
  for (int i = 0; i < kMenuMaxItems; ++i) ASSERT_TRUE(menu_add(f.rt, "x"));
  EXPECT_FALSE(menu_add(f.rt, "um a mais"));
  EXPECT_EQ(menu_item_count(f.rt), kMenuMaxItems);
}

TEST(MenuForm, AreaIsKeptInsideTheGrid) {
  FormsSession f("{Enter}");
  menu_create(f.rt, 70, 24, 200, 2);
  menu_add(f.rt, "um texto comprido demais");
  menu_run(f.rt, 1, false);
  // The right edge of 200 is cut to column 80, so the 11 columns from 70 to 80 show "um texto co".
  // The bottom of 2 lies above the top, so row 25 stays blank.
  EXPECT_EQ(f.row(24).substr(69), "um texto co");
  EXPECT_EQ(f.row(25).find_first_not_of(' '), std::string::npos);
}

}  // namespace
}  // namespace cantoria
