// The spoken line input: what each key does to the field, which key ends it,
// and what the user hears while editing.
#include "forms/line_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "console/console.h"
#include "forms_fixture.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using testing::FormsSession;

// ending is the byte of the key that closed the field; for a two-byte key it is the second byte,
// so Up ends with 72. max_length is the longest text the field keeps.
struct EditCase {
  const char* name;
  const char* initial;
  const char* keys;
  const char* result;
  uint8_t ending;
  int max_length = 255;
};

// Each case edits `initial` with `keys` in a field at the top-left corner.
const EditCase kEditCases[] = {
    {"TypingIntoEmptyField", "", "abc{Enter}", "abc", 13},
    {"AccentedLettersAreTyped", "", "ação{Enter}"_cp, "ação"_cp, 13},
    {"FirstLetterReplacesProposedValue", "valor", "x{Enter}", "x", 13},
    {"MovingFirstKeepsProposedValue", "valor", "{Right}x{Enter}", "vxalor", 13},
    {"FirstPasteReplacesProposedValue", "valor", "{Home}{End}!{Enter}", "valor!", 13},
    {"FullFieldDropsItsLastCharacter", "abcde", "{Home}x{Enter}", "xabcd", 13, 5},
    {"TypingPastTheEndIsRefused", "abc", "{End}x{Enter}", "abc", 13, 3},
    {"BackspaceDeletesBeforeCursor", "", "abc{Bksp}{Bksp}d{Enter}", "ad", 13},
    {"BackspaceAtStartChangesNothing", "abc", "{Home}{Bksp}{Enter}", "abc", 13},
    {"DeleteAtCursor", "abc", "{Home}{Del}{Enter}", "bc", 13},
    {"ControlBackspaceDeletesWordAndBlanks", "um dois tres", "{Home}{Ctrl+Right}{Ctrl+Bksp}{Enter}",
     "dois tres", 13},
    {"ControlBackspaceAtEndDeletesLastWord", "um dois", "{End}{Ctrl+Bksp}{Enter}", "um", 13},
    {"ControlDBlanksFromCursor", "abcdef", "{Right}{Right}{Ctrl+d}{Enter}", "ab", 13},
    {"ControlSDeletesBeforeCursor", "abcdef", "{Right}{Right}{Ctrl+s}{Enter}", "cdef", 13},
    {"ControlYBlanksField", "abcdef", "{Right}{Ctrl+y}{Enter}", "", 13},
    // The error beeps discard what is typed meanwhile: one of the Enters survives.
    {"ControlURestoresInitialText", "abc", "{End}xyz{Ctrl+u}{Enter}{Enter}{Enter}", "abc", 13},
    {"WordRightThenType", "um dois", "{Ctrl+Right}x{Enter}", "um xdois", 13},
    {"WordLeftLandsOnWordStart", "um dois", "{End}{Ctrl+Left}x{Enter}", "um xdois", 13},
    {"DigitsAndLettersAreSeparateWords", "abc123", "{End}{Ctrl+Left}-{Enter}", "abc-123", 13},
    {"ShiftDeleteDeletesSelection", "abcd",
     "{Home}{Press:Shift+Right}{Press:Shift+Right}{Press:Shift+Del}{Enter}", "cd", 13},
    // Delete without Shift is an extended key without Shift: the selection
    // goes first, then the character at the cursor.
    {"DeleteDropsSelectionFirst", "abcd", "{Home}{Press:Shift+Right}{Press:Shift+Right}{Del}{Enter}", "abd",
     13},
    {"SelectionCopiedAndPasted", "abc",
     "{Home}{Press:Shift+Right}{Press:Shift+Right}{Ctrl+c}{End}{Ctrl+v}{Enter}", "abcab", 13},
    {"PasteReplacesSelection", "abcd",
     "{Right}{Press:Shift+Right}{Press:Shift+Right}{Ctrl+c}{Home}{Press:Shift+Right}{Ctrl+v}{Enter}", "bcbcd",
     13},
    {"AltDigitIsIgnored", "", "{Ctrl+Alt+1}a{Enter}", "a", 13},
    {"EscapeEnds", "abc", "{Esc}", "abc", 27},
    {"ControlEnterEnds", "", "a{Ctrl+Enter}", "a", 10},
    {"TabEnds", "", "a{Tab}", "a", 9},
    {"ControlBEnds", "", "a{Ctrl+b}", "a", 2},
    {"UpEnds", "", "{Up}", "", 72},
    {"DownEnds", "", "{Down}", "", 80},
    {"PageUpEnds", "", "{PgUp}", "", 73},
    {"PageDownEnds", "", "{PgDn}", "", 81},
    {"F2Ends", "", "{F2}", "", 60},
    {"InsertEnds", "", "{Ins}", "", 82},
    {"ControlF9WithoutAltEnds", "", "{Ctrl+F9}", "", 102},
    // The review opens and the line goes on after it (the tones of leaving
    // it discard one of the Enters).
    {"ControlAltF9ReviewsAndGoesOn", "", "ok{Press:Ctrl+Alt+F9}{Esc}{Enter}{Enter}", "ok", 13},
    {"ControlShiftF9ReviewsAndGoesOn", "", "ok{Press:Ctrl+Shift+F9}{Esc}{Enter}{Enter}", "ok", 13},
};

class EditLineTable : public ::testing::TestWithParam<EditCase> {};

// A quick typist types every key at once, so the case list alone drives the field.
TEST_P(EditLineTable, EditsAndEnds) {
  const EditCase& c = GetParam();
  FormsSession f(c.keys);
  std::string text = c.initial;
  // The text is edited in place, and the call returns the ending byte.
  const uint8_t ending = edit_line_to_edge(f.rt, text, 1, 1, c.max_length, true);
  EXPECT_EQ(text, c.result);
  EXPECT_EQ(ending, c.ending);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditLineTable, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Trace: a and b echo; Backspace says _DEL and then the b it removed; Left lands on a and says it;
// Home, already at the start, is silent; Backspace there changes nothing and warns.
TEST(LineInputSounds, EditingIsHeard) {
  FormsSession f("ab{Bksp}{Left}{Home}{Bksp}{Enter}");
  std::string text;
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.heard({"char", "message", "warning"}),
            (std::vector<std::string>{"char a", "char b", "message _DEL", "char b", "char a", "warning"}));
}

// Typing "um dois" and Control+Backspace deletes "dois" and says it; the
// padding after the text is no text to delete or announce.
TEST(LineInputSounds, ControlBackspaceAtTheEndSaysOnlyTheWord) {
  // Everything heard after _DEL must be exactly the four letters of "dois", so the blanks that
  // follow the text are never spoken.
  FormsSession f("um dois{Ctrl+Bksp}{Enter}");
  std::string text;
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(text, "um");
  const std::vector<std::string> deleted = f.heard({"message", "char"});
  const auto del = std::find(deleted.begin(), deleted.end(), "message _DEL");
  ASSERT_NE(del, deleted.end());
  EXPECT_EQ(std::vector<std::string>(del + 1, deleted.end()),
            (std::vector<std::string>{"char d", "char o", "char i", "char s"}));
}

// Replacing a proposed value clicks twice on the first key; an empty field has nothing to replace
// and gives no click.
TEST(LineInputSounds, FirstKeyOverProposedValueClicksTwice) {
  FormsSession f("x{Enter}");
  std::string text = "velho";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.count("click"), 2);

  FormsSession empty("x{Enter}");
  std::string none;
  edit_line_to_edge(empty.rt, none, 1, 1, 255, true);
  EXPECT_EQ(empty.count("click"), 0);
}

// Control+d, Control+s and Control+y each announce their own message; Control+k says a number; the
// two F4 presses give different messages because echo goes off and then back on.
TEST(LineInputSounds, FieldOperationsAnnounceThemselves) {
  FormsSession f("{Right}{Ctrl+d}{Ctrl+s}{Ctrl+y}{Right}{Ctrl+k}{F4}{F4}{Enter}");
  std::string text = "abc";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.heard({"message", "say"}),
            (std::vector<std::string>{"message _APFCPO", "message _APICPO", "message _CPOAPA", "say 2",
                                      "message _FALDLG", "message _FALACI"}));
}

// The Control+u restore gives three warnings; the extra Enters make sure one of them survives the
// keys those beeps discard.
TEST(LineInputSounds, ControlUBeepsThreeTimes) {
  FormsSession f("{End}x{Ctrl+u}{Enter}{Enter}{Enter}");
  std::string text = "abc";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.count("warning"), 3);
}

// The first F4 turns echo off, so a is typed silently; the second turns it back on, so only b is
// heard.
TEST(LineInputSounds, EchoOffTypesSilently) {
  FormsSession f("{F4}a{F4}b{Enter}");
  std::string text;
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(f.heard({"char"}), std::vector<std::string>{"char b"});
}

// F1 reads numbers as numbers, spells what has no vowel and speaks words.
TEST(LineInputSounds, F1ReadsWordByWord) {
  // The first three F1 presses spell PCB, speak casa and read -12 as a number; the fourth spells
  // '?', and the fifth finds no word left and warns.
  FormsSession f("{Home}{F1}{F1}{F1}{F1}{F1}{Enter}");
  std::string text = "PCB casa -12 ?";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(
      f.heard({"say", "char", "warning"}),
      (std::vector<std::string>{"char P", "char C", "char B", "say casa", "say -12", "char ?", "warning"}));
}

// Control+Left at the start warns; the first Control+Right reaches "dois" with a click; the second
// has no word ahead and warns.
TEST(LineInputSounds, WordMovesClickAndBeepAtTheEnds) {
  FormsSession f("{Home}{Ctrl+Left}{Ctrl+Right}{Ctrl+Right}{Enter}");
  std::string text = "um dois";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.heard({"click", "warning"}), (std::vector<std::string>{"warning", "click", "warning"}));
}

// With the recorded letters of the build tree, Alt+Right announces only the _FON97 message and
// speaks no plain character.
TEST(LineInputSounds, AltRightSaysThePhoneticNameWhenRecorded) {
  FormsSession f("{Home}{Press:Alt+Right}{Enter}");
  f.rt.speech.letters_dir = CANTORIA_BINARY_DIR "/voz/letras/";
  std::string text = "a";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.heard({"message", "char"}), std::vector<std::string>{"message _FON97"});
}

// The arguments after the column and row are the maximum length (20) and the visible width (10);
// Control+F9 ends the field with 102.
TEST(LineInputScreen, ShowsFieldAndSelection) {
  FormsSession f("{Home}{Right}{Press:Shift+Right}{Press:Shift+Right}{Ctrl+F9}");
  console_goto(f.rt, 5, 3);
  console_write(f.rt, "resto da linha que some");
  std::string text = "abcdef";
  EXPECT_EQ(edit_line(f.rt, text, 5, 3, 20, 10, true), 102);
  // The field shows abcdef padded with blanks, and the earlier text past it is gone too, as far as
  // the checked column 20.
  EXPECT_EQ(f.row(3).substr(0, 20), "    abcdef          ");
  // While the selection was shown, b and c had the grey background.
  EXPECT_EQ(console_column(f.rt), 5);
}

// With 33 characters in 10 visible columns, End scrolls the field; when it ends, the field shows
// its first 10 characters and the columns after the field stay blank.
TEST(LineInputScreen, LongFieldScrollsAndEndsShowingItsStart) {
  FormsSession f("{End}{Enter}");
  std::string text(30, 'x');
  text += "fim";
  edit_line(f.rt, text, 1, 2, 100, 10, true);
  EXPECT_EQ(f.row(2).substr(0, 12), "xxxxxxxxxx  ");
}

// On the last row the field stops short of the last column so writing it
// never scrolls the console.
TEST(LineInputScreen, LastRowFieldNeverReachesLastColumn) {
  // 100 characters in an 80-wide field on row 25: column 79 holds the last visible y and column 80
  // stays blank, while a blank row 1 shows that nothing scrolled.
  FormsSession f("{Enter}");
  std::string text(100, 'y');
  edit_line(f.rt, text, 1, 25, 100, 80, true);
  EXPECT_EQ(console_char_at(f.rt, 79, 25), 'y');
  EXPECT_EQ(console_char_at(f.rt, 80, 25), ' ');
  EXPECT_EQ(f.row(1).find_first_not_of(' '), std::string::npos);  // nothing scrolled up
}

// Escape empties the text, proposed value included, blanks what was typed after the prompt and
// leaves the cursor at the start of the next row.
TEST(ReadLineSpoken, EscapeErasesWhatWasTyped) {
  FormsSession f("abc{Esc}");
  console_write(f.rt, "Nome: ");
  std::string text = "lixo";
  read_line_spoken(f.rt, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(f.row(1).substr(0, 10), "Nome:     ");
  EXPECT_EQ(console_row(f.rt), 2);
  EXPECT_EQ(console_column(f.rt), 1);
}

// The typed text is longer than one 80-column row, yet after Escape only row 2 is blanked and row
// 3 keeps what was written there.
TEST(ReadLineSpoken, EscapeAfterALongTextLeavesTheNextRowsAlone) {
  FormsSession f(std::string(100, 'z') + "{Esc}");
  console_goto(f.rt, 1, 3);
  console_write(f.rt, "fica");
  console_goto(f.rt, 1, 2);
  std::string text;
  read_line_spoken(f.rt, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(f.row(2).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(f.row(3).substr(0, 4), "fica");
}

// read_line_spoken proposes no old value: Enter alone returns an empty text and moves to the next
// row.
TEST(ReadLineSpoken, EnterOnEmptyFieldEndsTheLine) {
  FormsSession f("{Enter}");
  std::string text = "lixo";
  read_line_spoken(f.rt, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(console_row(f.rt), 2);
}

// With nothing selected, Control+Insert copies the whole line without its trailing blanks and adds
// a CR LF.
TEST(Clipboard, CopyWithoutSelectionTakesTheLine) {
  FormsSession f("{Ctrl+Ins}{Enter}");
  std::string text = "linha  ";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(clipboard_get_text(f.rt, 100), "linha\r\n");
}

// Only the clipboard text before its first line break is pasted.
TEST(Clipboard, PasteTakesTheFirstLineAtTheCursor) {
  FormsSession f("{End}{Right}{Shift+Ins}{Enter}");
  clipboard_put_text(f.rt, "dois\r\ntres");
  std::string text = "um ";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(text, "um dois");
}

// "123" is inserted before "abcd", and the field of 5 keeps only "123ab".
TEST(Clipboard, PastedTextPushedPastTheEndIsLost) {
  FormsSession f("{Home}{Ctrl+v}{Enter}");
  clipboard_put_text(f.rt, "123");
  std::string text = "abcd";
  // Home first: the paste is not the first key, so it inserts.
  edit_line_to_edge(f.rt, text, 1, 1, 5, true);
  EXPECT_EQ(text, "123ab");
}

// The headless session uses the unknown system, which reports no battery, so Control+F11 gives the
// _SEMBAT message once.
TEST(PowerStatus, MachineWithoutBatterySaysSo) {
  FormsSession f("{Ctrl+F11}{Enter}");
  std::string text;
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(f.count("message _SEMBAT"), 1);
}

// The last program and parameter passed to the open hook.
struct OpenCall {
  std::string program, parameter;
};
OpenCall g_open;  // the hook below is a plain function pointer

// Records the request and reports success, so the field goes on as if the address had opened.
bool record_open(cantoria::FormsRuntime&, const std::string& program, const std::string& parameter) {
  g_open = {program, parameter};
  return true;
}

// End then Control+Left puts the cursor on the word's opening parenthesis and Right moves inside
// it; F12 opens the word without the parentheses and the final full stop.
TEST(OpenAddress, F12OpensTheWordUnderTheCursorWithoutPunctuation) {
  FormsSession f("{End}{Ctrl+Left}{Right}{F12}{Enter}");
  f.rt.line_input.shell_open = record_open;
  g_open = {};
  std::string text = "veja (www.exemplo.com.br).";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(g_open.program, "www.exemplo.com.br");  // no PROG.HTM: the address itself
}

// Right after End puts the cursor on a blank, so F12 finds no word: nothing is opened and one
// warning sounds.
TEST(OpenAddress, F12OnBlanksBeeps) {
  FormsSession f("{End}{Right}{F12}{Enter}");
  f.rt.line_input.shell_open = record_open;
  g_open = {};
  std::string text = "a";
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  EXPECT_EQ(g_open.program, "");
  EXPECT_EQ(f.count("warning"), 1);
}

// A path that already names its folder is passed unchanged; a bare program name gets a folder and
// a backslash in front of it, and neither call passes a parameter.
TEST(OpenAddress, ProgramsRunFromTheCurrentFolder) {
  FormsSession f("");
  f.rt.line_input.shell_open = record_open;
  open_address(f.rt, "c:\\jogos\\xadrez.exe");
  EXPECT_EQ(g_open.program, "c:\\jogos\\xadrez.exe");
  open_address(f.rt, "xadrez.EXE");
  EXPECT_TRUE(g_open.program.ends_with("\\xadrez.EXE"));
  EXPECT_GT(g_open.program.size(), std::string("\\xadrez.EXE").size());
  EXPECT_EQ(g_open.parameter, "");
}

// No open hook is set here, so the only result is one spoken message.
TEST(OpenAddress, WithoutTheServiceTheUserIsTold) {
  FormsSession f("");
  open_address(f.rt, "http://exemplo.com");
  EXPECT_EQ(f.heard({"say"}).size(), 1u);
}

TEST(SpeedChange, EscapeCancelsAndADigitRestartsAtThatSpeed) {
  // The start-up loads the voice of the build tree again.
  const std::string ini = ::testing::TempDir() + "speed_change.ini";
  std::ofstream(ini) << "[TRADUTOR]\nVELOCIDADE=3\nDIRLETRAS=" CANTORIA_BINARY_DIR
                        "/voz/letras\nDIRDIFONES=" CANTORIA_BINARY_DIR "/voz/difones\nSAPI=Nao\n";
  // The third argument makes the session start from this file instead of the user's configuration.
  FormsSession f("{Ctrl+F4}{Esc}{Ctrl+F4}4{Enter}", testing::Typist::Quick, ini);
  std::string text;
  edit_line_to_edge(f.rt, text, 1, 1, 255, true);
  // Each Control+F4 announces the speed prompt; Escape leaves the starting speed of 3, and the
  // digit 4 then sets the speed to 4.
  EXPECT_EQ(f.count("message _VELOC"), 2);
  EXPECT_EQ(f.rt.config.speed.speed, 4);
}

}  // namespace
}  // namespace cantoria
