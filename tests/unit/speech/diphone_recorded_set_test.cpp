// The generated recorded voice: every spoken file is long enough to be
// heard and sits at the level of the others, so no word of a number or a
// message drops out of a sentence joined from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "speech/diphone_voice.h"

namespace cantoria {
namespace {

namespace fs = std::filesystem;

struct Recording {
  std::string name;
  double ms = 0;
  double active_db = 0;  // dB below full scale
};

// RMS over the 10 ms frames within 18 dB of the loudest one: the level of
// the sound itself, whatever silence surrounds it.
double active_rms(const std::vector<uint8_t>& samples) {
  constexpr size_t kFrame = diphone::kSampleRate / 100;
  std::vector<double> frames;
  for (size_t i = 0; i + kFrame <= samples.size(); i += kFrame) {
    double sum = 0;
    for (size_t k = i; k < i + kFrame; ++k) {
      const double x = double(samples[k]) - 128;
      sum += x * x;
    }
    frames.push_back(sum / kFrame);
  }
  if (frames.empty()) return 0;
  const double loudest = *std::max_element(frames.begin(), frames.end());
  double sum = 0;
  size_t n = 0;
  for (double f : frames) {
    if (f >= loudest / 63.1) sum += f, ++n;
  }
  return std::sqrt(sum / double(n));
}

std::vector<Recording> spoken_files(const fs::path& dir) {
  std::vector<Recording> set;
  if (!fs::is_directory(dir)) return set;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || !name.starts_with("_") || !name.ends_with(".wav")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> samples = diphone::wav_file_samples(bytes.data(), bytes.size());
    const double rms = active_rms(samples);
    set.push_back({name, 1000.0 * double(samples.size()) / diphone::kSampleRate,
                   rms > 0 ? 20 * std::log10(rms / 128) : -120});
  }
  return set;
}

TEST(RecordedVoiceSet, EveryFileIsAudibleAndEven) {
  const fs::path letters = fs::path(CANTORIA_BINARY_DIR) / "voz" / "letras";
  const struct {
    fs::path dir;
    double min_ms;
  } sets[] = {{letters, 110}, {letters / "rapido", 50}};
  for (const auto& s : sets) {
    const std::vector<Recording> set = spoken_files(s.dir);
    if (set.empty()) GTEST_SKIP() << "the recorded voice was not generated in " << s.dir;
    std::vector<double> levels;
    for (const Recording& r : set) levels.push_back(r.active_db);
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    const double median = levels[levels.size() / 2];
    EXPECT_GT(median, -22.0) << s.dir;
    for (const Recording& r : set) {
      EXPECT_NEAR(r.active_db, median, 2.0) << s.dir / r.name;
      EXPECT_GE(r.ms, s.min_ms) << s.dir / r.name;
    }
    // The number words that once came out faint and short.
    for (const char* name : {"_um.wav", "_49.wav", "_vinte.wav", "_quinze.wav"}) {
      EXPECT_TRUE(std::any_of(set.begin(), set.end(), [&](const Recording& r) { return r.name == name; }))
          << name;
    }
  }
}

}  // namespace
}  // namespace cantoria
