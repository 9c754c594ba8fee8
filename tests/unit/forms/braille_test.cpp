// Six-key braille typing: chords typed through the window's key-down and
// key-up events, the prefixes of mode 2, the mode signals and their tone.
#include "forms/braille.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "forms_fixture.h"
#include "sound/wav_player.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using testing::FormsSession;
using testing::Typist;

// The patient typist types each key only when the program blocks for one, so
// no chord reaches the window while a mode signal still sounds.

// "fd" presses f and d together and releases them: one chord.
std::string chord(std::string_view keys) {
  // Every key of the chord is pressed before any is released, so the window sees them held
  // together; for example "fd" gives {Press:f}{Press:d}{Release:f}{Release:d}, and a blank stands
  // for the Space key.
  std::string notation;
  for (char k : keys) notation += std::string("{Press:") + (k == ' ' ? "Space" : std::string(1, k)) + "}";
  for (char k : keys) notation += std::string("{Release:") + (k == ' ' ? "Space" : std::string(1, k)) + "}";
  return notation;
}

// One row of the chord table: the braille mode to switch on, the chords in the order typed, and
// the exact bytes they must put in the key queue; the name becomes the test's name.
struct ChordCase {
  const char* name;
  int mode;
  std::vector<std::string> chords;
  std::string typed;
};

// The dot keys are f, d, s, j, k, l for dots 1 to 6, so "sjkl" is dots 3, 4, 5, 6; mode 1 types
// that cell as '#', while mode 2 treats it as a number sign that turns the next letter into a
// digit.
const ChordCase kChordCases[] = {
    {"DotOneIsA", 1, {"f"}, "a"},
    {"DotsOneTwoAreB", 1, {"fd"}, "b"},
    {"SpaceAloneIsSpace", 1, {" "}, " "},
    {"SpaceWithDotOneIsControlA", 1, {" f"}, "\x01"},
    {"AllSixDots", 1, {"fdsjkl"}, "é"_cp},
    {"ModeOneKeepsPrefixSigns", 1, {"sjkl", "f"}, "#a"},
    {"NumberSignThenA", 2, {"sjkl", "f"}, "1"},
    {"NumberSignMakesJZero", 2, {"sjkl", "fd", "djk"}, "20"},
    {"DotFiveEndsNumber", 2, {"sjkl", "f", "k", "f"}, "1~a"},
    {"SpaceEndsNumber", 2, {"sjkl", "fd", " ", "dj"}, "2 i"},
    {"CapitalSign", 2, {"jl", "f", "f"}, "Aa"},
    {"CapitalSignTwiceLocks", 2, {"jl", "jl", "f", "fd"}, "AB"},
    {"DotThreeIsFullStopInModeTwo", 2, {"s"}, "."},
    {"DotsOneFiveSixAreAt", 2, {"fkl"}, "@"},
    {"AccentedLettersStayLower", 2, {"jl", "fdsjkl"}, "é"_cp},
};

class ChordTable : public ::testing::TestWithParam<ChordCase> {};

// The mode is set after the session starts and before any key is read, so every chord is typed in
// that mode.
TEST_P(ChordTable, Types) {
  const ChordCase& c = GetParam();
  std::string keys;
  for (const std::string& ch : c.chords) keys += chord(ch);
  FormsSession f(keys, Typist::Patient);
  set_braille_mode(f.rt, c.mode);
  std::string typed;
  while (typed.size() < c.typed.size()) typed += static_cast<char>(console_read_key(f.rt));
  EXPECT_EQ(typed, c.typed);
  EXPECT_FALSE(console_key_waiting(f.rt));
}

// GoogleTest needs each generated name to be unique and made of letters, digits or underscores, so
// each case name must keep to that.
INSTANTIATE_TEST_SUITE_P(Chords, ChordTable, ::testing::ValuesIn(kChordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// g is no dot key; pressed and released with no other key held, it types a blank rather than
// nothing.
TEST(Braille, NonBrailleLetterReleasedAloneTypesASpace) {
  FormsSession f("{Press:g}{Release:g}{Enter}", Typist::Patient);
  set_braille_mode(f.rt, 1);
  EXPECT_EQ(console_read_key(f.rt), ' ');
  EXPECT_EQ(console_read_key(f.rt), 13);  // other keys still type as usual
}

// Control+f gives byte 6 and Left gives its two bytes, 0 and 75.
TEST(Braille, ControlLettersAndOtherKeysPassThrough) {
  FormsSession f("{Ctrl+f}{Left}x", Typist::Patient);
  set_braille_mode(f.rt, 1);
  EXPECT_EQ(console_read_key(f.rt), 6);
  EXPECT_EQ(console_read_key(f.rt), 0);
  EXPECT_EQ(console_read_key(f.rt), 75);
  // A plain letter key in braille mode is a non-braille key released alone.
  EXPECT_EQ(console_read_key(f.rt), ' ');
}

// In mode 2 the number sign types nothing, so the two reads take Left's 0 and 75; f then gives 'a'
// rather than '1' because Left dropped the pending number sign.
TEST(Braille, OtherKeyClearsPrefixes) {
  FormsSession f(chord("sjkl") + "{Left}" + chord("f"), Typist::Patient);
  set_braille_mode(f.rt, 2);
  console_read_key(f.rt);
  console_read_key(f.rt);
  EXPECT_EQ(console_read_key(f.rt), 'a');
}

// The seven signals are those of switching to mode 1, to mode 2, back to 1 (7 counts as 1) and
// off; switching off a mode that is already off adds none.
TEST(Braille, ModeSignals) {
  FormsSession f("");
  set_braille_mode(f.rt, 0);  // already off: silent
  set_braille_mode(f.rt, 1);
  set_braille_mode(f.rt, 2);
  set_braille_mode(f.rt, 7);  // counts as 1
  set_braille_mode(f.rt, 0);
  EXPECT_EQ(f.heard({"signal"}),
            (std::vector<std::string>{"signal 800", "signal 1600", "signal 800", "signal 400", "signal 800",
                                      "signal 1600", "signal 100"}));
  EXPECT_EQ(braille_mode(f.rt), 0);
  // Once the mode is off, the tone it used is released.
  EXPECT_EQ(f.rt.forms.braille.tone, nullptr);
}

// Chords are only seen on key-up, so without those events the mode is refused: the user gets one
// spoken message and no signal.
TEST(Braille, WithoutKeyUpEventsTheModeStaysOff) {
  FormsSession f("");
  f.rt.platform->caps.key_up = false;
  set_braille_mode(f.rt, 1);
  EXPECT_EQ(braille_mode(f.rt), 0);
  EXPECT_EQ(f.heard({"say"}).size(), 1u);
  EXPECT_TRUE(f.heard({"signal"}).empty());
}

// From off, three Control+Alt+F11 presses step the mode to 1, 2 and 1, so the signals match
// ModeSignals; none of these chords reaches the key queue, and Enter is the first byte read.
TEST(Braille, ControlAltF11CyclesAndF12TurnsOff) {
  FormsSession f("{Ctrl+Alt+F11}{Ctrl+Alt+F11}{Ctrl+Alt+F11}{Ctrl+Alt+F12}{Enter}", Typist::Patient);
  EXPECT_EQ(console_read_key(f.rt), 13);
  EXPECT_EQ(f.heard({"signal"}),
            (std::vector<std::string>{"signal 800", "signal 1600", "signal 800", "signal 400", "signal 800",
                                      "signal 1600", "signal 100"}));
}

// A cell's index has bit n-1 set for dot n: dot 1 alone is 1 ('a'), dots 3 to 6 are 4+8+16+32 = 60
// ('#'), and all six dots are 63.
TEST(Braille, TableHasTheSixtyFourCells) {
  EXPECT_EQ(braille_table[0], ' ');
  EXPECT_EQ(braille_table[1], 'a');
  EXPECT_EQ(braille_table[12], static_cast<uint8_t>(cp1252(U'í')));
  EXPECT_EQ(braille_table[38], '"');
  EXPECT_EQ(braille_table[60], '#');
  EXPECT_EQ(braille_table[63], static_cast<uint8_t>(cp1252(U'é')));
}

// Reads a little-endian 32-bit field; the top byte is widened to uint32_t before shifting by 24,
// so a byte of 128 or more never shifts into the sign bit of an int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Periods start at their exact sample so the pitch does not drift: period
// 100 of 800 Hz starts at 100 * 11025 / 800 = 1378, not at 100 * 13.
TEST(ToneImage, SquareWaveWithoutDrift) {
  // The image is one second at 11025 samples a second: a header, then 11025 one-byte samples.
  const std::vector<uint8_t> image = make_tone_image(800);
  ASSERT_EQ(image.size(), kWavHeaderSize + 11025);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
  // In the standard WAV layout, offset 4 holds the RIFF size (data plus 36), offset 24 the sample
  // rate and offset 40 the data size.
  EXPECT_EQ(le32(image, 4), 11025u + 36);
  EXPECT_EQ(le32(image, 24), 11025u);
  EXPECT_EQ(le32(image, 40), 11025u);
  const uint8_t* data = image.data() + kWavHeaderSize;
  // The wave swings 32 either side of the 128 midpoint: the first half period is low (96) and the
  // high half starts at sample 6.
  EXPECT_EQ(data[0], 96);
  EXPECT_EQ(data[5], 96);
  EXPECT_EQ(data[6], 160);
  // Sample 1377 is still in the high half of period 99; period 100 starts low at 1378.
  EXPECT_EQ(data[1377], 160);
  EXPECT_EQ(data[1378], 96);
  // The last sample sits at the 128 midpoint.
  EXPECT_EQ(data[11024], 128);
  WavLayout layout;
  EXPECT_TRUE(wav_parse_image(image.data(), image.size(), layout));
  EXPECT_EQ(layout.rate, 11025u);
  EXPECT_EQ(layout.bits, 8);
}

// Zero, negative values and 6000 Hz, which is above half the 11025 Hz rate, all give an empty
// image.
TEST(ToneImage, FrequenciesOutsideTheRateGiveNoImage) {
  EXPECT_TRUE(make_tone_image(0).empty());
  EXPECT_TRUE(make_tone_image(-5).empty());
  EXPECT_TRUE(make_tone_image(6000).empty());
}

}  // namespace
}  // namespace cantoria
