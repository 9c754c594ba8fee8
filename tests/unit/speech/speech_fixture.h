// Helpers for the speech tests: a headless runtime whose audio sink records
// every block, temporary letters and message folders, and WAV files made to
// measure.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../test_runtime.h"
#include "speech/speech_runtime.h"
#include "platform/headless/headless_audio.h"
#include "sound/wav_player.h"
#include "speech/front_end.h"

namespace cantoria::testing {

inline std::vector<uint8_t> wav_bytes(const std::vector<uint8_t>& samples, uint32_t rate = 11025,
                                      uint16_t channels = 1, uint16_t bits = 8) {
  std::vector<uint8_t> image(kWavHeaderSize + samples.size());
  make_wav_header(image.data(), uint32_t(samples.size()), rate, channels, bits);
  std::copy(samples.begin(), samples.end(), image.begin() + kWavHeaderSize);
  return image;
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh runtime with its own letters and message folders (empty until a
// test writes files there).
class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override { start(""); }

  void start(std::string_view keys) {
    rt_ = make_layer_runtime<SpeechRuntime>(keys);
    dir_ = std::filesystem::temp_directory_path() /
           ("cantoria_speech_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(letters());
    std::filesystem::create_directories(messages());
    speech_set_directories(*rt_, messages().string() + "/", letters().string() + "/");
  }

  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path letters() const { return dir_ / "letras"; }
  std::filesystem::path messages() const { return dir_ / "mensagens"; }

  platform::HeadlessAudio& audio() { return static_cast<platform::HeadlessAudio&>(*rt_->platform->audio); }

  std::vector<uint32_t> block_sizes() {
    std::vector<uint32_t> sizes;
    for (const auto& b : audio().captured()) sizes.push_back(uint32_t(b.data.size()));
    return sizes;
  }

  std::vector<std::string> heard(const std::vector<std::string_view>& kinds) const {
    return testing::heard(*rt_, kinds);
  }

  // Lets the scripted keys reach the console queue (they are typed at waits).
  // Keys come once the console has its window, as in a program.
  // (The new window's own events come first.)
  void let_keys_arrive() {
    ensure_console_window(*rt_);
    for (int i = 0; i < 4 && rt_->console.key_count == 0; ++i) console_wait_event(*rt_, 0);
  }

  std::unique_ptr<SpeechRuntime> rt_;
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace cantoria::testing
