// The screen review: moving the review cursor, reading, searching, typing a
// position, copying the screen; the grid is never changed.
#include "forms/review.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/console.h"
#include "forms_fixture.h"

namespace cantoria {
namespace {

using testing::FormsSession;

// A small screen: a title, a line with two colours and a separator, a ruled
// line and a word on row 20.
void fill_screen(FormsRuntime& rt) {
  console_goto(rt, 1, 1);
  console_write(rt, "Lista de PCB");
  console_goto(rt, 1, 2);
  console_write(rt, "Nome: ");
  console_set_foreground(rt, 14);
  console_write(rt, "Ana Lima");
  console_set_foreground(rt, 15);
  console_goto(rt, 1, 3);
  console_write(rt, std::string(30, '-'));
  console_goto(rt, 5, 20);
  console_write(rt, "achado aqui e achado ali");
  console_goto(rt, 40, 10);
}

using testing::Typist;

// Where the review cursor stands when Escape is pressed is not visible after
// it (the console cursor goes back), so the cases look at the end of what
// was heard.
struct ReviewCase {
  const char* name;
  const char* keys;
  std::vector<std::string> heard_last;
};

const ReviewCase kReviewCases[] = {
    {"PageUpReadsFirstLine", "{PgUp}{Esc}", {"say Lista de PCB"}},
    {"RightSpeaksAndMoves", "{PgUp}{Right}{Right}{Esc}", {"char L", "char i"}},
    {"LeftAndBackspaceSpeakTheCharacterBefore", "{PgUp}{End}{Left}{Bksp}{Esc}", {"char B", "char C"}},
    {"F1SpellsConsonantsAndSpeaksWords",
     "{PgUp}{F1}{F1}{F1}{Esc}",
     {"say Lista", "say de", "char P", "char C", "char B"}},
    {"RuledLineIsShortSymbolAndThreeClicks",
     "{PgUp}{Down}{Down}{F1}{Esc}",
     {"say ---", "char -", "char -", "char -", "click", "click", "click"}},
    {"ControlKSaysRowAndColumn", "{PgDn}{Right}{Ctrl+k}{Esc}", {"say 25 2"}},
    {"F6MovesToTypedPosition",
     "{F6}1205{Ctrl+l}{Esc}",
     {"say Entre linha e coluna", "char 1", "char 2", "char 0", "char 5", "say 12 5"}},
    {"F6ClampsTheColumn", "{F6}0199{Ctrl+k}{Esc}", {"char 9", "say 1 80"}},
    {"ControlPageDownFindsLastLetter",
     "{Ctrl+PgDn}{Ctrl+k}{Esc}",
     {"say     achado aqui e achado ali", "say 20 28"}},
    {"ControlPageUpFindsFirstLetter", "{PgDn}{Ctrl+PgUp}{Ctrl+k}{Esc}", {"say Lista de PCB", "say 1 1"}},
    {"EndThenControlLeftFindsLastWord", "{PgUp}{End}{Ctrl+Left}{Right}{Esc}", {"click", "char P"}},
    // The colour run "Nome" stops before ":"; Tab lands two past its end.
    {"TabJumpsPastColourRun", "{PgUp}{Down}{Tab}{Ctrl+k}{Esc}", {"click", "say 2 6"}},
    {"SpaceReadsLineInPlace", "{PgUp}{Right} {Ctrl+k}{Esc}", {"say Lista de PCB", "say 1 2"}},
    {"EnterGoesDownWithoutReading", "{PgUp}{Enter}{Ctrl+k}{Esc}", {"click", "say 2 1"}},
};

class ReviewTable : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(ReviewTable, ReadsTheScreen) {
  const ReviewCase& c = GetParam();
  FormsSession f(c.keys, Typist::Patient);
  fill_screen(f.rt);
  review_screen(f.rt);
  const auto heard = f.heard({"say", "char", "click"});
  ASSERT_GE(heard.size(), c.heard_last.size());
  EXPECT_EQ(std::vector<std::string>(heard.end() - c.heard_last.size(), heard.end()), c.heard_last);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReviewTable, ::testing::ValuesIn(kReviewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Review, MovesPastTheEdgesBeep) {
  FormsSession f("{PgUp}{Up}{Left}{PgDn}{Down}{Ctrl+k}{Esc}", Typist::Patient);
  review_screen(f.rt);
  // Entry, Up above row 1, Left at column 1 (twice: the move and the
  // clamp), Down below row 25, then the two of the exit.
  EXPECT_EQ(f.count("warning"), 1 + 1 + 2 + 1 + 2);
  EXPECT_EQ(f.heard({"say"}).back(), "say 25 1");
}

TEST(Review, EntryAndExitBeepAndCursorReturns) {
  FormsSession f("{PgDn}{End}{Esc}");
  fill_screen(f.rt);
  f.rt.transcript.lines.clear();
  const std::string before = review_screen_copy(f.rt);
  review_screen(f.rt);
  EXPECT_EQ(f.count("warning"), 3);
  EXPECT_EQ(console_column(f.rt), 40);
  EXPECT_EQ(console_row(f.rt), 10);
  EXPECT_EQ(review_screen_copy(f.rt), before);
}

TEST(Review, SearchFindsAndFindsAgain) {
  FormsSession f("{PgUp}{F5}achado{Enter}{Ctrl+k}{Ctrl+F5}{Ctrl+k}{Ctrl+F5}{Ctrl+k}{Esc}", Typist::Patient);
  fill_screen(f.rt);
  review_screen(f.rt);
  const auto heard = f.heard({"say", "warning"});
  // Two finds, then no third occurrence: two beeps, cursor unchanged.
  const std::vector<std::string> expected{"warning",   "say Lista de PCB", "say Qual texto", "say 20 5",
                                          "say 20 19", "warning",          "warning",        "say 20 19",
                                          "warning",   "warning"};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(f.rt.forms.review.search_text, "achado");
}

TEST(Review, SearchEntryBackspaceAndEscape) {
  FormsSession f("{F5}ab{Bksp}{Esc}{Esc}", Typist::Patient);
  review_screen(f.rt);
  EXPECT_EQ(f.heard({"char", "message"}),
            (std::vector<std::string>{"char a", "char b", "message _DEL", "char b"}));
  EXPECT_EQ(f.rt.forms.review.search_text, "a");
}

TEST(Review, BadPositionDigitLeavesTheCursor) {
  FormsSession f("{PgUp}{F6}1x{Ctrl+k}{Esc}", Typist::Patient);
  review_screen(f.rt);
  EXPECT_EQ(f.heard({"say"}).back(), "say 1 1");
  EXPECT_EQ(f.count("warning"), 1 + 2 + 2);
}

// Two-letter reading on row 2, "Nome: Ana Lima" ("Ana Lima" in another
// colour), from the column given; the cursor is told with Control+K after.
struct CommandCase {
  const char* name;
  int column;
  const char* keys;
  const char* heard;
  const char* position;
};

const CommandCase kCommandCases[] = {
    {"TLReadsLineCursorStays", 3, "tl", "say Nome|say :|say Ana|say Lima", "2 3"},
    {"LLCountsAsTL", 1, "ll", "say Nome|say :|say Ana|say Lima", "2 1"},
    {"ILReadsUpToCursor", 8, "il", "say Nome|say :|say Ana", "2 8"},
    {"FLReadsFromCursor", 7, "fl", "say Ana|say Lima", "2 7"},
    {"TCReadsColourRun", 8, "tc", "say Ana|say Lima", "2 8"},
    {"ICReadsRunStartToCursor", 12, "ic", "say Ana|say Lima", "2 12"},
    {"FCReadsCursorToRunEnd", 11, "FC", "say Lima", "2 11"},
    {"ControlF1ReadsColourRun", 9, "{Ctrl+F1}", "say Ana|say Lima", "2 9"},
    {"ITReadsFromScreenStart", 6, "it", "say Lista|say de|char P|char C|char B|click|say Nome|say :", "2 7"},
};

class CommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTable, TwoLetterReading) {
  const CommandCase& c = GetParam();
  FormsSession f(std::string(c.keys) + "{Ctrl+k}{Esc}", Typist::Patient);
  fill_screen(f.rt);
  console_goto(f.rt, c.column, 2);
  f.rt.transcript.lines.clear();
  review_screen(f.rt);
  const auto lines = f.heard({"say", "char", "click"});
  ASSERT_FALSE(lines.empty());
  std::string heard;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == "char :") continue;  // the front-end's own sound for ":"
    heard += (heard.empty() ? "" : "|") + lines[i];
  }
  EXPECT_EQ(heard, c.heard);
  EXPECT_EQ(lines.back(), std::string("say ") + c.position);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTable, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Review, FTReadsToTheEndOfTheScreenAndStaysThere) {
  FormsSession f("ft{Ctrl+k}{Esc}", Typist::Patient);
  fill_screen(f.rt);
  console_goto(f.rt, 1, 19);
  review_screen(f.rt);
  const auto says = f.heard({"say"});
  const std::vector<std::string> expected{"say achado", "say aqui", "say e",
                                          "say achado", "say ali",  "say 25 1"};
  ASSERT_GE(says.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(says.end() - expected.size(), says.end()), expected);
  EXPECT_EQ(f.count("click"), 6);  // one between each two of rows 19-25
}

TEST(Review, RegionEndingBeforeItsStartBeeps) {
  FormsSession f("il{Esc}", Typist::Patient);
  console_goto(f.rt, 1, 5);
  review_screen(f.rt);
  EXPECT_EQ(f.count("warning"), 1 + 1 + 2);
}

TEST(Review, UnknownCommandGivesTheErrorSignal) {
  FormsSession f("xq{Esc}", Typist::Patient);
  review_screen(f.rt);
  // Entry beep, then beep, click, beep.
  const auto heard = f.heard({"warning", "click"});
  ASSERT_GE(heard.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 4),
            (std::vector<std::string>{"warning", "warning", "click", "warning"}));
}

TEST(Review, ControlCCopiesTwentyFiveLinesOfEighty) {
  FormsSession f("{Ctrl+c}{Esc}");
  fill_screen(f.rt);
  review_screen(f.rt);
  const std::string copied = clipboard_get_text(f.rt, 4096);
  ASSERT_EQ(copied.size(), 25u * 82u);
  EXPECT_EQ(copied.substr(0, 82), "Lista de PCB" + std::string(68, ' ') + "\r\n");
  EXPECT_EQ(copied.substr(82 * 19 + 4, 6), "achado");
}

TEST(Review, KeyStopsReadingAndIsHandled) {
  FormsSession f("tt{Ctrl+k}{Esc}");
  fill_screen(f.rt);
  f.rt.transcript.lines.clear();
  review_screen(f.rt);
  // The key typed while the screen was being read stops it at the first
  // wait for a sound and is then handled: the position is where reading
  // stopped, long before row 20.
  const auto says = f.heard({"say"});
  ASSERT_FALSE(says.empty());
  EXPECT_EQ(std::count(says.begin(), says.end(), "say achado"), 0) << ::testing::PrintToString(says);
  EXPECT_TRUE(says.back().starts_with("say 1 ") || says.back().starts_with("say 2 ")) << says.back();
}

}  // namespace
}  // namespace cantoria
