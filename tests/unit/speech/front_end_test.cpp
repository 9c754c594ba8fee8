// The speech front-end without a server: which run of a text goes to which
// voice, the punctuation pauses, repetition clicks, and keys cutting speech.
#include "speech/front_end.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "speech_fixture.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using testing::SpeechTest;
using testing::wav_bytes;
using testing::write_file;

// The transcript kinds that count as speech, with its pauses and clicks; file plays, tones and
// warnings are left out, so the table below sees only what the voice said.
const std::vector<std::string_view> kSpokenKinds = {"word", "words", "message", "char", "click", "pause"};

class FrontEnd : public SpeechTest {
 protected:
  // Clearing first keeps lines from earlier calls out of the result. Waiting until speech ends
  // lets every queued run and pause reach the transcript before it is read.
  std::vector<std::string> speak_and_hear(std::string_view text) {
    rt_->transcript.lines.clear();
    speak(*rt_, text);
    wait_while_speaking(*rt_);
    return heard(kSpokenKinds);
  }
};

// The digit cases show where a number stops being one number: "123456" is read as a whole, but
// seven digits are spelled one by one. In "007" each leading zero is a message and the rest is a
// number. Four repeats of a sign are spelled and the rest become one click. In "-----" the fifth
// "-" is still spelled with its pause.
TEST_F(FrontEnd, EachRunOfATextGoesToItsVoice) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* text;
    Lines heard;
  } cases[] = {
      {"a1", {"word a", "words um"}},
      {"007", {"message _zero", "message _zero", "words sete"}},
      {"123456", {"words cento e vinte e tres mil e quatrocentos e cinquenta e seis"}},
      {"1234567", {"char 1", "char 2", "char 3", "char 4", "char 5", "char 6", "char 7"}},
      {"12-34", {"char 1", "char 2", "char -", "char 3", "char 4"}},
      {"-5", {"message _MENOS", "words cinco"}},
      {"a - b", {"word a", "char -", "pause 150", "word b"}},
      {"a-b", {"word a", "word b"}},
      {"a-", {"word a", "char -", "pause 150"}},
      {"=====", {"char =", "char =", "char =", "char =", "click"}},
      {"-----", {"char -", "char -", "char -", "char -", "click", "char -", "pause 150"}},
      {"www", {"char w", "char w", "char w"}},
      {"WwW", {"char W", "char w", "char W"}},
      {"wwwx", {"word wwwx"}},
      {"abc://x", {"word abc", "char :", "char /", "char /", "word x"}},
      {"Fim.", {"word Fim", "char .", "pause 250"}},
      {"3.5", {"words tres", "char .", "words cinco"}},
      {"(sim)", {"char (", "pause 200", "word sim", "char )", "pause 200"}},
      {"a\tb\r\n", {"word a", "word b"}},
      {"Olá, mundo"_cp, {"word Olá"_cp, "char ,", "pause 150", "word mundo"}},
  };
  // The text goes into the message so a failure names its case.
  for (const Case& c : cases) EXPECT_EQ(speak_and_hear(c.text), c.heard) << "speak(\"" << c.text << "\")";
}

// The table's defaults give 250 after a full stop and 150 after a comma. A setting of 0 leaves out
// the pause line, not just its length.
TEST_F(FrontEnd, PausesFollowTheSpeedSettings) {
  rt_->config.speed.pause_full_stop = 400;
  rt_->config.speed.pause_comma = 0;
  EXPECT_EQ(speak_and_hear("a. b, c"),
            (std::vector<std::string>{"word a", "char .", "pause 400", "word b", "char ,", "word c"}));
}

// 'A' is code 65, so it plays _65.wav. 'B' has no file of its own and falls back to _unknown.wav.
// Codes 10 and 31 add no char or play line at all.
TEST_F(FrontEnd, CharactersPlayTheirFileOrTheUnknownSoundAndControlCodesAreSilent) {
  write_file(letters() / "_65.wav", wav_bytes(std::vector<uint8_t>(300, 1)));
  write_file(letters() / "_unknown.wav", wav_bytes(std::vector<uint8_t>(300, 2)));
  say_char(*rt_, 'A');
  say_char(*rt_, 'B');
  say_char(*rt_, 10);
  say_char(*rt_, 31);
  EXPECT_EQ(heard({"char", "play"}),
            (std::vector<std::string>{"char A", "play _65.wav", "char B", "play _unknown.wav"}));
}

TEST_F(FrontEnd, MessagesComeFromTheirFolderByName) {
  write_file(letters() / "_DEL.wav", wav_bytes(std::vector<uint8_t>(300, 1)));
  write_file(messages() / "SCFIM.wav", wav_bytes(std::vector<uint8_t>(300, 2)));
  EXPECT_TRUE(message_exists(*rt_, "_DEL"));
  EXPECT_TRUE(message_exists(*rt_, "SCFIM"));
  // Names are matched as given: no underscore is added or taken away to find a file.
  EXPECT_FALSE(message_exists(*rt_, "DEL"));
  EXPECT_FALSE(message_exists(*rt_, "_SCFIM"));
  play_message(*rt_, "_DEL");
  play_message(*rt_, "SCFIM");
  play_message(*rt_, "NADA");  // missing: nothing, and no complaint
  EXPECT_EQ(heard({"play"}), (std::vector<std::string>{"play _DEL.wav", "play SCFIM.wav"}));
}

// Setting cut_speech beforehand shows that click_sound leaves the flag as it found it.
TEST_F(FrontEnd, SignalSoundsAreExactAndPlayedUncut) {
  rt_->wav.cut_speech = true;
  click_sound(*rt_);
  EXPECT_TRUE(rt_->wav.cut_speech);
  warning_tone(*rt_);
  const auto blocks = audio().captured();
  ASSERT_EQ(blocks.size(), 2u);
  const std::vector<uint8_t>& click = blocks[0].data;
  ASSERT_EQ(click.size(), 256u);
  EXPECT_TRUE(std::all_of(click.begin(), click.begin() + 64, [](uint8_t b) { return b >= 128 && b <= 187; }));
  EXPECT_TRUE(std::all_of(click.begin() + 64, click.end(), [](uint8_t b) { return b == 128; }));
  const std::vector<uint8_t>& tone = blocks[1].data;
  ASSERT_EQ(tone.size(), 512u);
  const uint8_t pattern[] = {128, 112, 96, 80, 64, 80, 96, 112};
  // The last byte is skipped here because it is 128, not pattern[511 % 8], which is 112.
  for (size_t i = 0; i + 1 < tone.size(); ++i) ASSERT_EQ(tone[i], pattern[i % 8]) << i;
  EXPECT_EQ(tone.back(), 128);
}

// "*" is heard as tone X and is the only one with a file. The other tones log without a play, and
// "," and "a" give nothing.
TEST_F(FrontEnd, DialTonesPlayTheirFilesAndIgnoreOtherCharacters) {
  rt_->wav.fast_sound = true;
  write_file(letters() / "dtmf_X.wav", wav_bytes(std::vector<uint8_t>(300, 5)));
  play_dial_tones(*rt_, "1*#,a9");
  EXPECT_EQ(heard({"tone", "play"}),
            (std::vector<std::string>{"tone 1", "tone X", "play dtmf_X.wav", "tone #", "tone 9"}));
  EXPECT_EQ(audio().captured().at(0).format.rate, 11025u) << "dial tones are never played fast";
  EXPECT_TRUE(rt_->wav.fast_sound);
}

// The backslash is added only when missing, never doubled.
TEST_F(FrontEnd, FoldersGetTheirTrailingBackslash) {
  speech_set_directories(*rt_, "c:\\msg", "c:\\letras\\");
  EXPECT_EQ(rt_->speech.message_dir, "c:\\msg\\");
  EXPECT_EQ(rt_->speech.letters_dir, "c:\\letras\\");
}

class FrontEndKeys : public FrontEnd {
 protected:
  // The fixture starts with k then z waiting to be typed.
  void SetUp() override { start("kz"); }
};

// Once the keys arrive, speech ends before saying anything. The key itself is left for
// console_read_key.
TEST_F(FrontEndKeys, AWaitingKeyStopsSpeechAndStaysForItsReader) {
  let_keys_arrive();
  EXPECT_TRUE(heard(kSpokenKinds).empty());
  EXPECT_TRUE(speak_and_hear("uma frase longa, com pausas.").empty());
  EXPECT_FALSE(speech_busy(*rt_));
  EXPECT_EQ(console_read_key(*rt_), 'k');
}

// The tone plays whole. Keys typed before it are dropped, and keys typed after it remain.
TEST_F(FrontEndKeys, TheWarningToneDiscardsTypedAheadKeys) {
  let_keys_arrive();
  warning_tone(*rt_);
  EXPECT_EQ(heard({"warning"}).size(), 1u);
  EXPECT_EQ(audio().captured().size(), 1u) << "the warning was heard whole";
  EXPECT_EQ(console_read_key(*rt_), 'z') << "k was discarded; z was typed after the tone";
}

// The key is both returned and spoken as a char line.
TEST_F(FrontEndKeys, ReadKeyAndSaySaysTheKey) {
  EXPECT_EQ(read_key_and_say(*rt_), 'k');
  EXPECT_EQ(heard({"char"}), (std::vector<std::string>{"char k"}));
}

}  // namespace
}  // namespace cantoria
