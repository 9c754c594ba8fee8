// The headless audio sink: blocks drain by the clock at their format's rate,
// a reset reports every dropped block, and what was played can be written
// out as a WAV file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../test_runtime.h"
#include "console/console.h"
#include "platform/headless/headless_audio.h"
#include "sound/sound_runtime.h"
#include "sound/wav_player.h"

namespace cantoria {
namespace {

struct Sink {
  std::unique_ptr<SoundRuntime> rt = testing::make_layer_runtime<SoundRuntime>();
  std::vector<uint32_t> done;

  Sink() {
    rt->console.wave_done_handler = [this](uint32_t tag) { done.push_back(tag); };
  }
  platform::HeadlessAudio& audio() { return static_cast<platform::HeadlessAudio&>(*rt->platform->audio); }
  // Waits on the virtual clock until `ms` after its start.
  void wait_until(uint64_t ms) {
    while (console_now_ms(*rt) < ms) console_wait_event(*rt, int(ms - console_now_ms(*rt)));
  }
};

TEST(HeadlessAudio, BlocksFinishInOrderWhenTheirPlayingTimeHasPassed) {
  Sink sink;
  auto stream = sink.audio().open({8000, 8, 1}, "");
  ASSERT_TRUE(stream);
  const std::vector<uint8_t> half_second(4000, 128), quarter(2000, 128);
  const uint64_t start = console_now_ms(*sink.rt);
  ASSERT_TRUE(stream->write(half_second.data(), uint32_t(half_second.size()), 1));
  ASSERT_TRUE(stream->write(quarter.data(), uint32_t(quarter.size()), 2));

  sink.wait_until(start + 400);
  EXPECT_TRUE(sink.done.empty());
  sink.wait_until(start + 600);
  EXPECT_EQ(sink.done, (std::vector<uint32_t>{1}));
  sink.wait_until(start + 800);
  EXPECT_EQ(sink.done, (std::vector<uint32_t>{1, 2}));

  // 16-bit stereo at 16000 per second drains four times as many bytes a second.
  auto wide = sink.audio().open({16000, 16, 2}, "");
  const std::vector<uint8_t> tenth(6400, 0);
  const uint64_t later = console_now_ms(*sink.rt);
  wide->write(tenth.data(), uint32_t(tenth.size()), 3);
  sink.wait_until(later + 99);
  EXPECT_EQ(sink.done.size(), 2u);
  sink.wait_until(later + 101);
  EXPECT_EQ(sink.done.size(), 3u);
}

TEST(HeadlessAudio, ResetReportsEveryDroppedBlockAndMarksItDropped) {
  Sink sink;
  auto stream = sink.audio().open({11025, 8, 1}, "");
  const std::vector<uint8_t> block(8192, 128);
  for (uint32_t tag = 1; tag <= 3; ++tag) stream->write(block.data(), uint32_t(block.size()), tag);
  stream->reset();
  pump_all_messages(*sink.rt);
  EXPECT_EQ(sink.done, (std::vector<uint32_t>{1, 2, 3}));
  for (const auto& b : sink.audio().captured()) EXPECT_TRUE(b.dropped);
}

TEST(HeadlessAudio, WhatWasPlayedIsWrittenAsAWavFile) {
  Sink sink;
  auto stream = sink.audio().open({11025, 8, 1}, "");
  std::vector<uint8_t> a(300), b(200);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(255 - i);
  stream->write(a.data(), uint32_t(a.size()), 1);
  stream->write(b.data(), uint32_t(b.size()), 2);
  const std::string path = (std::filesystem::temp_directory_path() / "cantoria_headless_audio.wav").string();
  ASSERT_TRUE(sink.audio().write_wav(path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();  // Windows removes no file that is still open
  std::filesystem::remove(path);
  WavLayout layout;
  ASSERT_TRUE(wav_parse_image(file.data(), file.size(), layout));
  EXPECT_EQ(layout.rate, 11025u);
  EXPECT_EQ(layout.bits, 8);
  ASSERT_EQ(layout.data_size, 500u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), file.begin() + long(layout.data_offset)));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), file.begin() + long(layout.data_offset) + 300));

  Sink empty;
  EXPECT_FALSE(empty.audio().write_wav(path)) << "nothing played, nothing written";
}

TEST(HeadlessAudio, FaultSwitchesRefuseDevicesAndBlocks) {
  Sink sink;
  sink.audio().set_fail_open(true);
  EXPECT_FALSE(sink.audio().open({11025, 8, 1}, ""));
  sink.audio().set_fail_open(false);
  auto stream = sink.audio().open({11025, 8, 1}, "Placa USB");
  sink.audio().set_fail_write(true);
  const uint8_t byte = 128;
  EXPECT_FALSE(stream->write(&byte, 1, 1));
  EXPECT_TRUE(sink.audio().captured().empty());
  EXPECT_EQ(sink.audio().opened_devices(), (std::vector<std::string>{"", "Placa USB"}));
}

}  // namespace
}  // namespace cantoria
