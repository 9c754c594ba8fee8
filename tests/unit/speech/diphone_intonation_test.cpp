// The diphone voice's melody: a statement falls on its last word, a
// question rises there, and the words before keep about the recorded pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "speech/diphone_voice.h"

namespace cantoria::diphone {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kPeriod = 50;  // samples: a voice at 220 Hz
constexpr uint16_t kUnitLength = 2200;

// One unit "$A": a steady tone, so the pitch of what is played can be read
// back from its zero crossings.
UnitSource tone_voice() {
  UnitSource source;
  for (int i = 0; i < kUnitLength; ++i)
    source.samples.push_back(static_cast<uint8_t>(std::lround(128 + 90 * std::sin(2 * kPi * i / kPeriod))));
  source.index.push_back({"$A", kUnitLength, 0});
  return source;
}

// The words of the played sound, cut at the silences between them.
std::vector<std::vector<uint8_t>> played_words(std::string_view transcription, Intonation tune) {
  const UnitSource voice = tone_voice();
  const Timing timing{0, 0, 400};
  std::vector<uint8_t> all;
  AssemblyHooks hooks;
  hooks.play = [&all](const std::vector<uint8_t>& image) {
    all.insert(all.end(), image.begin() + kImageHeaderSize, image.end());
  };
  speak_transcription(voice, timing, hooks, transcription, true, tune);
  std::vector<std::vector<uint8_t>> words(1);
  int quiet = 0;
  for (uint8_t s : all) {
    quiet = s == 128 ? quiet + 1 : 0;
    if (quiet == 100 && !words.back().empty()) words.emplace_back();
    if (s != 128 || quiet < 20) words.back().push_back(s);
  }
  while (!words.empty() && words.back().size() < 100) words.pop_back();
  return words;
}

// Mean period (in samples) of the tone in [from, to) of a word.
double period(const std::vector<uint8_t>& w, size_t from, size_t to) {
  std::vector<double> ups;
  for (size_t i = std::max<size_t>(from, 1); i < std::min(to, w.size()); ++i) {
    const double a = double(w[i - 1]) - 128, b = double(w[i]) - 128;
    if (a < 0 && b >= 0) ups.push_back(double(i - 1) + (-a) / (b - a));
  }
  if (ups.size() < 2) return 0;
  return (ups.back() - ups.front()) / double(ups.size() - 1);
}

TEST(DiphoneIntonation, StatementFallsQuestionRisesOnTheLastWord) {
  const std::string text = "[ /a] [ /a] [ /a]";
  const struct {
    Intonation tune;
    double end_vs_start;  // the last word's end period over its start period
  } cases[] = {{Intonation::Statement, 1.10}, {Intonation::Question, 0.85}};
  for (const auto& c : cases) {
    const auto words = played_words(text, c.tune);
    ASSERT_EQ(words.size(), 3u);
    const auto& last = words.back();
    const size_t n = last.size();
    const double start = period(last, 0, n / 5), end = period(last, n * 4 / 5, n);
    ASSERT_GT(start, 0);
    if (c.end_vs_start > 1) {
      EXPECT_GT(end / start, c.end_vs_start) << "a statement ends lower";
    } else {
      EXPECT_LT(end / start, c.end_vs_start) << "a question ends higher";
    }
    // The first word stays near the recorded pitch: no jump at the start.
    EXPECT_NEAR(period(words[0], 0, words[0].size()), kPeriod, kPeriod * 0.1);
  }
}

TEST(DiphoneIntonation, FlatKeepsTheRecordedSamples) {
  const auto words = played_words("[ /a]", Intonation::Flat);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].size(), kUnitLength);
  EXPECT_NEAR(period(words[0], 0, kUnitLength), kPeriod, 0.01);
}

// A clause mark inside the text ends a stretch that goes on (rises a
// little) and the melody starts again after it.
TEST(DiphoneIntonation, AClauseInsideTheTextGoesOn) {
  const auto words = played_words("[ /a] [ /_,] [ /a]", Intonation::Statement);
  ASSERT_EQ(words.size(), 2u);
  const auto& before = words[0];
  const size_t n = before.size();
  EXPECT_LE(period(before, n * 4 / 5, n), period(before, 0, n / 5)) << "the clause does not fall";
  const auto& after = words[1];
  EXPECT_GT(period(after, after.size() * 4 / 5, after.size()), period(after, 0, after.size() / 5));
}

}  // namespace
}  // namespace cantoria::diphone
