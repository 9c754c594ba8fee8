// Numbers, times and dates in the recorded voice: the words, the file each
// word is played from, and what a time or a date sounds like.
#include "speech/numbers.h"

#include <gtest/gtest.h>

#include "speech_fixture.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using testing::SpeechTest;
using testing::wav_bytes;
using testing::write_file;

// Round thousands and millions keep a trailing blank ("mil ", "um milhão "). "e" joins thousands
// to the hundreds after them ("mil e cento e vinte"), but millions follow billions with no "e".
// The last case is 4294967295, the largest 32-bit unsigned value.
TEST(RecordedNumbers, CardinalWords) {
  struct Case {
    uint64_t value;
    const char* words;
  } cases[] = {
      {0, "zero"},
      {1, "um"},
      {10, "dez"},
      {17, "dezessete"},
      {21, "vinte e um"},
      {30, "trinta"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {200, "duzentos"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1120, "mil e cento e vinte"},
      {1500, "mil e quinhentos"},
      {2000, "dois mil "},
      {123456, "cento e vinte e tres mil e quatrocentos e cinquenta e seis"},
      {1000000, "um milhão "_cp},
      {2500000, "dois milhões e quinhentos mil "_cp},
      {4294967295,
       "quatro bilhões duzentos e noventa e quatro milhões novecentos e sessenta e sete mil e "
       "duzentos e noventa e cinco"_cp},
  };
  // Strings are compared whole, so a missing or extra trailing blank fails the case.
  for (const Case& c : cases) EXPECT_EQ(recorded_number_words(c.value), c.words) << c.value;
}

// A file name is an underscore and then the word, eight characters in all, so seven letters of the
// word remain ("dezessete" gives "_dezeset"). Accented letters are stored plain. Near pairs such
// as dezessete and dezesseis, or milhão and milhões, must still land on different files.
TEST(RecordedNumbers, WordFilesAreCutToEightCharactersAndKeptApart) {
  struct Case {
    const char* word;
    const char* file;
  } cases[] = {
      {"dezessete", "_dezeset"},    {"dezesseis", "_dezesse"},
      {"quatorze", "_quatorz"},     {"cinquenta", "_cinquen"},
      {"milhão"_cp, "_milhao"},     {"milhões"_cp, "_milhoes"},
      {"trilhões"_cp, "_trilhoe"},  {"e", "_e"},
      {"quatrocentos", "_quatroc"},
  };
  for (const Case& c : cases) EXPECT_EQ(recorded_word_file(c.word), c.file) << c.word;
}

// The arguments are day, month and year, and the result counts from 0 for Sunday, as the comments
// show. 2100 is not a leap year, so 29 February 2100 does not exist, yet the result must still be
// a weekday.
TEST(RecordedNumbers, DayOfWeek) {
  EXPECT_EQ(day_of_week(1, 8, 2024), 4);   // Thursday
  EXPECT_EQ(day_of_week(1, 3, 2024), 5);   // Friday
  EXPECT_EQ(day_of_week(1, 1, 2000), 6);   // Saturday
  EXPECT_EQ(day_of_week(29, 2, 2100), 1);  // no such day; still a weekday, never out of range
}

using RecordedVoice = SpeechTest;

// Hours take the feminine words ("uma", "duas", "vinte e uma") and minutes the masculine ones
// ("trinta e dois"). "_hora" follows 0 and 1 and "_horas" any other hour. "_minuto" follows 1 and
// "_minutos" larger counts, and zero minutes are not said.
TEST_F(RecordedVoice, TimesAreHoursThenMinutesWithTheirOwnWords) {
  struct Case {
    int h, m;
    std::vector<std::string> heard;
  } cases[] = {
      {1, 0, {"words uma", "message _hora"}},
      {2, 1, {"words duas", "message _horas", "words um", "message _minuto"}},
      {0, 0, {"words zero", "message _hora"}},
      {12, 0, {"words doze", "message _horas"}},
      {21, 32, {"words vinte e uma", "message _horas", "words trinta e dois", "message _minutos"}},
  };
  for (const Case& c : cases) {
    rt_->transcript.lines.clear();
    say_time(*rt_, c.h, c.m);
    EXPECT_EQ(heard({"words", "message"}), c.heard) << c.h << ":" << c.m;
  }
}

// 1 August 2024 is a Thursday, so the date opens with "_Quinta". Day 1 is the recorded ordinal
// "_primeir", while other days are number words. A year from 2000 on is "dois mil", "_e" and the
// rest; 1999 is said only by its last two digits.
TEST_F(RecordedVoice, DatesSayWeekdayDayMonthAndYear) {
  say_date(*rt_, 1, 8, 2024);
  EXPECT_EQ(
      heard({"words", "message"}),
      (std::vector<std::string>{"message _Quinta", "message _primeir", "message _de", "message _Agosto",
                                "message _de", "words dois mil", "message _e", "words vinte e quatro"}));
  rt_->transcript.lines.clear();
  say_date(*rt_, 31, 12, 1999);
  EXPECT_EQ(heard({"words", "message"}),
            (std::vector<std::string>{"message _Sexta", "words trinta e um", "message _de",
                                      "message _Dezembr", "message _de", "words noventa e nove"}));
  rt_->transcript.lines.clear();
  say_date(*rt_, 2, 2, 2100);
  const std::vector<std::string> lines = heard({"words", "message"});
  // This guard keeps lines.size() - 2 from wrapping round when fewer than two lines were heard.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "words dois mil");
  EXPECT_EQ(lines.back(), "message _e");
}

// Each file is filled with its own byte value, so the count of a value tells how much of that file
// was heard. The true argument makes the last word feminine, so "um" is played from "_uma" and
// nothing of "_um" is heard.
TEST_F(RecordedVoice, WordsAreJoinedIntoOneSoundFromTheirFiles) {
  write_file(letters() / "_vinte.wav", wav_bytes(std::vector<uint8_t>(100, 10)));
  write_file(letters() / "_e.wav", wav_bytes(std::vector<uint8_t>(50, 20)));
  write_file(letters() / "_uma.wav", wav_bytes(std::vector<uint8_t>(30, 30)));
  write_file(letters() / "_um.wav", wav_bytes(std::vector<uint8_t>(30, 99)));
  say_recorded_words(*rt_, "vinte e um", true);  // a missing file would simply be skipped
  const auto blocks = audio().captured();
  ASSERT_EQ(blocks.size(), 1u) << "one sound, not one per word";
  const std::vector<uint8_t>& s = blocks[0].data;
  // The 30 bytes of "_uma" count as 29, because the last sample of the joined sound is set silent
  // and "_uma" comes last.
  EXPECT_EQ(std::count(s.begin(), s.end(), 10), 100);
  EXPECT_EQ(std::count(s.begin(), s.end(), 20), 50);
  EXPECT_EQ(std::count(s.begin(), s.end(), 30), 29) << "feminine: the last word is \"uma\"";
  EXPECT_EQ(std::count(s.begin(), s.end(), 99), 0);
}

// The two files hold 65000 samples together. Heard samples are summed over every block, however
// many parts the sound was split into.
TEST_F(RecordedVoice, WordsBeyondTheJoinBufferArePlayedInParts) {
  write_file(letters() / "_mil.wav", wav_bytes(std::vector<uint8_t>(20000, 7)));
  write_file(letters() / "_cem.wav", wav_bytes(std::vector<uint8_t>(45000, 9)));
  say_recorded_words(*rt_, "mil cem", false);
  size_t total = 0;
  for (const auto& b : audio().captured()) {
    total += size_t(std::count(b.data.begin(), b.data.end(), 7)) +
             size_t(std::count(b.data.begin(), b.data.end(), 9));
    EXPECT_FALSE(b.dropped);
  }
  // Every sample is heard except the last of each part, which is set silent.
  EXPECT_GE(total, 65000u - 4);
}

}  // namespace
}  // namespace cantoria
