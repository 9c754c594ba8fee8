// The WAV player: how files and images are cut into device blocks, what a
// damaged file does, the speed tricks, and stopping by key.
#include "sound/wav_player.h"

#include <gtest/gtest.h>

#include <numeric>

#include "console/console.h"
#include "speech_fixture.h"

namespace cantoria {
namespace {

using testing::SpeechTest;
using testing::wav_bytes;
using testing::write_file;

// Bytes step by 7 and wrap at 256, so neighbouring bytes differ and a copy shifted by one place
// fails the comparisons.
std::vector<uint8_t> ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 1);
  return v;
}

// Blocks hold at most 8192 bytes. With 8193 to 8447 bytes left, 7936 (8192 - 256) are taken,
// leaving 257 to 511. From 8448 on, a full block is taken.
TEST(WavBlocks, FileBlocksNeverLeaveALastBlockOf256BytesOrLess) {
  struct Case {
    uint64_t remaining;
    uint32_t block;
  } cases[] = {{0, 0},       {100, 100},   {8192, 8192}, {8193, 7936},
               {8200, 7936}, {8447, 7936}, {8448, 8192}, {1000000, 8192}};
  for (const Case& c : cases) EXPECT_EQ(wav_file_block_size(c.remaining), c.block) << c.remaining;
}

// The 300-byte stereo 16-bit image must parse back to its own header values, with the data right
// after the header.
TEST(WavImage, HeaderRoundTripsAndChunksAreWalkedToTheData) {
  std::vector<uint8_t> image = wav_bytes(ramp(300), 22050, 2, 16);
  WavLayout layout;
  ASSERT_TRUE(wav_parse_image(image.data(), image.size(), layout));
  EXPECT_EQ(layout.rate, 22050u);
  EXPECT_EQ(layout.channels, 2);
  EXPECT_EQ(layout.bits, 16);
  EXPECT_EQ(layout.data_offset, kWavHeaderSize);
  EXPECT_EQ(layout.data_size, 300u);

  // A LIST chunk before the data, and chunk names in lower case.
  std::vector<uint8_t> listed(image.begin(), image.begin() + 36);
  // Offset 36 is where the 16-byte format chunk ends. The 12-byte chunk (name, size 4, four bytes)
  // goes before the data and moves the data 12 bytes on.
  const uint8_t list[] = {'l', 'i', 's', 't', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
  listed.insert(listed.end(), std::begin(list), std::end(list));
  listed.insert(listed.end(), image.begin() + 36, image.end());
  ASSERT_TRUE(wav_parse_image(listed.data(), listed.size(), layout));
  EXPECT_EQ(layout.data_offset, kWavHeaderSize + 12);
  EXPECT_EQ(layout.data_size, 300u);

  // A data chunk that claims more than the image holds is cut to what is there.
  image[40] = 0xFF, image[41] = 0xFF, image[42] = 0xFF, image[43] = 0x7F;
  ASSERT_TRUE(wav_parse_image(image.data(), image.size(), layout));
  EXPECT_EQ(layout.data_size, 300u);
}

TEST(WavImage, DamagedImagesAreRefused) {
  const std::vector<uint8_t> good = wav_bytes(ramp(64));
  auto damaged = [&good](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
    return v;
  };
  // These are, in order: empty, cut at 19 bytes, a wrong RIFF tag, a data chunk where the format
  // chunk belongs, and the three cases marked.
  const std::vector<std::vector<uint8_t>> bad = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 19),
      damaged(0, {'R', 'I', 'F', 'X'}),
      damaged(12, {'d', 'a', 't', 'a'}),
      damaged(16, {8, 0, 0, 0}),              // format shorter than 16 bytes
      damaged(16, {0xFF, 0xFF, 0xFF, 0xFF}),  // format chunk larger than the image
      damaged(36, {'j', 'u', 'n', 'k'}),      // no data chunk at all
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    WavLayout layout;
    EXPECT_FALSE(wav_parse_image(bad[i].data(), bad[i].size(), layout)) << "case " << i;
  }
}

// A signed 16-bit sample becomes its high byte plus 0x80, so 0x7FFF gives 0xFF and 0xFFFF gives
// 0x7F. The result is the new byte count, 4 for 8 bytes, written over the start of the buffer.
TEST(WavCut, SixteenBitSoundBecomesEightBitAndShortBlocksStayWhole) {
  // Samples 0x0000, 0x7FFF, 0x8000, 0xFFFF (signed little-endian).
  uint8_t s[] = {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF};
  EXPECT_EQ(wav_cut_block(s, sizeof s, 16, 11025), 4u);
  EXPECT_EQ(s[0], 0x80);
  EXPECT_EQ(s[1], 0xFF);
  EXPECT_EQ(s[2], 0x00);
  EXPECT_EQ(s[3], 0x7F);

  std::vector<uint8_t> short_block = ramp(999);
  const std::vector<uint8_t> before = short_block;
  EXPECT_EQ(wav_cut_block(short_block.data(), short_block.size(), 8, 11025), 999u);
  EXPECT_EQ(short_block, before);
}

// Samples run from 60 to 159, then drop back. n must lie between 3276 and 4915 of the 8192 bytes.
TEST(WavCut, VoicedSoundKeepsItsPitchAndLosesAboutHalfItsLength) {
  // A saw wave with a period of 100 samples (110 Hz at 11025 per second).
  std::vector<uint8_t> s(8192);
  for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t(60 + (i % 100));
  const size_t n = wav_cut_block(s.data(), s.size(), 8, 11025);
  EXPECT_GT(n, s.size() * 4 / 10);
  EXPECT_LT(n, s.size() * 6 / 10);
  // Whole periods are kept, from peak to peak (both peaks copied): the wave
  // still rises one step a sample and falls once a period.
  int falls = 0;
  for (size_t i = 1; i < n; ++i) {
    if (s[i] < s[i - 1]) {
      ++falls;
    } else if (s[i] != s[i - 1]) {
      EXPECT_EQ(s[i], s[i - 1] + 1) << "at " << i;
    }
  }
  // Each kept period copies both of its peaks, 101 samples in all. So n near 4096 gives about 40
  // falls.
  EXPECT_NEAR(falls, int(n / 101), 2);
}

class WavPlayer : public SpeechTest {
 protected:
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    write_file(letters() / name, bytes);
    return (letters() / name).string();
  }
};

// 8200 bytes would leave a tail of 8, so the file goes out as 7936 and 264. The header's 11025 Hz,
// 8-bit mono format reaches the device.
TEST_F(WavPlayer, AFileOf8200BytesIsPlayedAs7936And264) {
  const std::vector<uint8_t> samples = ramp(8200);
  EXPECT_EQ(wav_play_file(*rt_, file("x.wav", wav_bytes(samples))), 0);
  EXPECT_EQ(block_sizes(), (std::vector<uint32_t>{7936, 264}));
  const auto blocks = audio().captured();
  EXPECT_EQ(blocks[0].format, (platform::AudioFormat{11025, 8, 1}));
  EXPECT_TRUE(std::equal(blocks[0].data.begin(), blocks[0].data.end() - 1, samples.begin()));
  EXPECT_FALSE(wav_busy(*rt_)) << "a file returns only when it has been played";
}

// The reduced build's player: blocks of 65534 bytes (65278 before a short
// last one), the device closed whenever the player is idle, and no fast
// versions.
TEST_F(WavPlayer, ReducedBuildRingBlocksDeviceAndNoFastVersion) {
  // The limit here is 65534, so 65600 bytes go out as 65278 (65534 - 256) and 322. The copy in
  // rapido is ignored, and the block starts with the plain file's 200.
  rt_->config.variant = kReducedBuild;
  const std::vector<uint8_t> samples = ramp(65600);
  EXPECT_EQ(wav_play_file(*rt_, file("x.wav", wav_bytes(samples))), 0);
  EXPECT_EQ(block_sizes(), (std::vector<uint32_t>{65278, 322}));
  EXPECT_EQ(wav_play_file(*rt_, file("x.wav", wav_bytes(samples))), 0);
  EXPECT_EQ(audio().opened_devices().size(), 2u) << "closed after the first sound, opened again";

  audio().clear_captured();
  const std::vector<uint8_t> normal(4000, 200), fast = ramp(3000);
  const std::string path = file("_65.wav", wav_bytes(normal));
  write_file(letters() / "rapido" / "_65.wav", wav_bytes(fast));
  rt_->wav.cut_speech = true;
  EXPECT_EQ(wav_play_file(*rt_, path), 0);
  ASSERT_EQ(audio().captured().size(), 1u);
  EXPECT_EQ(audio().captured()[0].data[0], 200) << "the file itself, not its fast version";
}

// This is the same rule with a limit of 65534: 65535 to 65789 give 65278, and from 65790 on a full
// block is taken.
TEST(WavBlocks, ReducedBuildFileBlocks) {
  struct Case {
    uint64_t remaining;
    uint32_t block;
  } cases[] = {{8193, 8193},   {65534, 65534}, {65535, 65278},
               {65789, 65278}, {65790, 65534}, {1000000, 65534}};
  for (const Case& c : cases)
    EXPECT_EQ(wav_file_block_size(c.remaining, kReducedBuild.wav), c.block) << c.remaining;
}

TEST_F(WavPlayer, ShortBlocksArePaddedWithTheFormatsSilence) {
  const std::vector<uint8_t> samples = ramp(100);
  ASSERT_EQ(wav_play_pcm(*rt_, samples.data(), samples.size(), 11025, 1, 8), 0);
  wav_wait(*rt_);
  ASSERT_EQ(block_sizes(), (std::vector<uint32_t>{256}));
  const std::vector<uint8_t> played = audio().captured()[0].data;
  EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 99, played.begin()));
  EXPECT_TRUE(std::all_of(played.begin() + 99, played.end(), [](uint8_t b) { return b == 128; }))
      << "the last 157 bytes, the 100th included, are silence";

  // 16-bit sound is silent at 0, and a short block must not replay old samples.
  audio().clear_captured();
  // At 16 bits, the padding after the 100 bytes must be 0, with none of the earlier block showing
  // through.
  const std::vector<uint8_t> loud(100, 0x55);
  ASSERT_EQ(wav_play_pcm(*rt_, loud.data(), loud.size(), 16000, 1, 16), 0);
  wav_wait(*rt_);
  const std::vector<uint8_t> wide = audio().captured().at(0).data;
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_TRUE(std::equal(loud.begin(), loud.end(), wide.begin()));
  EXPECT_TRUE(std::all_of(wide.begin() + 100, wide.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(WavPlayer, DamagedFilesGiveMinusOneAndSilence) {
  // Each case patches the good file. Offset 12 holds the first chunk's name, 16 the format size,
  // 22 the channel count, 34 the bits per sample, and 36 the chunk after the format.
  const std::vector<uint8_t> good = wav_bytes(ramp(500));
  auto with = [&good](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
    return v;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", with(0, {'R', 'I', 'F', 'X'})},
      {"no fmt first", with(12, {'L', 'I', 'S', 'T'})},
      {"format shorter than 16", with(16, {4, 0, 0, 0})},
      {"huge format chunk", with(16, {0xF0, 0xFF, 0xFF, 0xFF})},
      {"unplayable bits", with(34, {12, 0})},
      {"no channels", with(22, {0, 0})},
      {"ends before the data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 38)},
      {"chunk size past the end", with(36, {'f', 'a', 'c', 't', 0xFF, 0xFF, 0xFF, 0x7F})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wav_play_file(*rt_, file("bad.wav", c.bytes)), kWavBadFile) << c.what;
    EXPECT_TRUE(audio().captured().empty()) << c.what;
  }
  EXPECT_EQ(wav_play_file(*rt_, (letters() / "missing.wav").string()), kWavBadFile);

  // A data chunk that claims more than the file holds plays what is there,
  // then reports the short read.
  std::vector<uint8_t> truncated = with(40, {0x00, 0x00, 0x01, 0x00});  // 65536 claimed, 500 present
  EXPECT_EQ(wav_play_file(*rt_, file("short.wav", truncated)), kWavBadFile);
  EXPECT_EQ(block_sizes(), (std::vector<uint32_t>{500}));
}

// With cut_speech on, the same-named file in rapido is played whole, as one 3000-byte block, and
// cut_speech must still be set afterwards.
TEST_F(WavPlayer, CutSpeechPrefersTheFastVersionAndPlaysItUncut) {
  const std::vector<uint8_t> normal(4000, 200), fast = ramp(3000);
  const std::string path = file("_65.wav", wav_bytes(normal));
  write_file(letters() / "rapido" / "_65.wav", wav_bytes(fast));
  rt_->wav.cut_speech = true;
  EXPECT_EQ(wav_play_file(*rt_, path), 0);
  EXPECT_TRUE(rt_->wav.cut_speech) << "the setting comes back after the fast version";
  ASSERT_EQ(block_sizes(), (std::vector<uint32_t>{3000}));
  EXPECT_TRUE(std::equal(fast.begin(), fast.end() - 1, audio().captured()[0].data.begin()));

  // Without a fast version the file itself is cut, 16-bit sound as 8-bit.
  audio().clear_captured();
  // 8000 samples whose high byte climbs from 0 to 79 and falls back. Cut and narrowed to 8 bits,
  // they must give a first block under 8000 bytes.
  std::vector<uint8_t> wide(16000);
  for (size_t i = 0; i < wide.size(); i += 2) wide[i + 1] = uint8_t((i / 2) % 80);
  EXPECT_EQ(wav_play_file(*rt_, file("_66.wav", wav_bytes(wide, 16000, 1, 16))), 0);
  const auto blocks = audio().captured();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0].format, (platform::AudioFormat{16000, 8, 1}));
  EXPECT_LT(blocks[0].data.size(), 8000u);
}

TEST_F(WavPlayer, FastSoundPlaysAtOneAndAHalfTimesTheRate) {
  // 11025 × 1.5 = 16537.5, and the device is given 16537.
  rt_->wav.fast_sound = true;
  const std::vector<uint8_t> samples = ramp(300);
  ASSERT_EQ(wav_play_pcm(*rt_, samples.data(), samples.size(), 11025, 1, 8), 0);
  EXPECT_EQ(audio().captured().at(0).format.rate, 16537u);
}

// The 16-bit sound needs another format, so it must wait for the three 8-bit blocks to finish
// rather than drop them. Then it reopens the device: four blocks and two opens.
TEST_F(WavPlayer, AnotherFormatWaitsForTheSoundBeforeReopening) {
  const std::vector<uint8_t> eight = ramp(20000), sixteen = ramp(4000);
  ASSERT_EQ(wav_play_pcm(*rt_, eight.data(), eight.size(), 11025, 1, 8), 0);
  EXPECT_TRUE(wav_busy(*rt_));
  ASSERT_EQ(wav_play_pcm(*rt_, sixteen.data(), sixteen.size(), 16000, 1, 16), 0);
  const auto blocks = audio().captured();
  ASSERT_EQ(blocks.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(blocks[size_t(i)].dropped) << "8-bit block " << i << " was cut";
  EXPECT_EQ(blocks[3].format, (platform::AudioFormat{16000, 16, 1}));
  EXPECT_EQ(audio().opened_devices().size(), 2u);
}

TEST_F(WavPlayer, StopDropsQueuedBlocksAndLateReportsAreNotCountedTwice) {
  // Held blocks never finish, so all three stay queued until wav_stop drops them.
  audio().set_held(true);
  const std::vector<uint8_t> samples = ramp(3 * 8192);
  ASSERT_EQ(wav_play_pcm(*rt_, samples.data(), samples.size(), 11025, 1, 8), 0);
  const auto old_blocks = audio().captured();
  ASSERT_EQ(old_blocks.size(), 3u);
  EXPECT_TRUE(wav_busy(*rt_));
  wav_stop(*rt_);
  EXPECT_FALSE(wav_busy(*rt_));

  ASSERT_EQ(wav_play_pcm(*rt_, samples.data(), 8192, 11025, 1, 8), 0);
  // Reports carrying the old blocks' tags must not be counted against the new block.
  for (const auto& b : old_blocks) {  // reports of dropped blocks arriving late
    platform::Event e;
    e.type = platform::EventType::AudioBlockDone;
    e.tag = b.tag;
    console_dispatch_event(*rt_, e);
  }
  EXPECT_TRUE(wav_busy(*rt_)) << "the new block is still playing";
  audio().finish_blocks(1);
  EXPECT_FALSE(wav_busy(*rt_));
}

// With the device failing to open, both calls return kWavNoDevice at once and leave the player
// idle.
TEST_F(WavPlayer, NoSoundDeviceIsReportedAndNothingBlocks) {
  audio().set_fail_open(true);
  const std::vector<uint8_t> samples = ramp(300);
  EXPECT_EQ(wav_play_pcm(*rt_, samples.data(), samples.size(), 11025, 1, 8), kWavNoDevice);
  EXPECT_EQ(wav_play_file(*rt_, file("y.wav", wav_bytes(samples))), kWavNoDevice);
  EXPECT_FALSE(wav_busy(*rt_));
}

TEST_F(WavPlayer, TheDeviceNamedInTheSettingsIsAskedFor) {
  rt_->wav.device_name = "USB Audio";
  const std::vector<uint8_t> samples = ramp(300);
  ASSERT_EQ(wav_play_pcm(*rt_, samples.data(), samples.size(), 11025, 1, 8), 0);
  EXPECT_EQ(audio().opened_devices(), (std::vector<std::string>{"USB Audio"}));
}

class WavPlayerKeys : public WavPlayer {
 protected:
  // The runtime starts with the key x scripted, to be typed at waits.
  void SetUp() override { start("x"); }
};

TEST_F(WavPlayerKeys, AKeyDuringALongFileStopsItWithinOneBlockAndStaysQueued) {
  // 40 × 8192 bytes at 11025 a second is about 30 seconds. The key must end playback before all 40
  // blocks are queued and mark a block dropped. It must also stay in the console queue to be read.
  const std::vector<uint8_t> samples = ramp(40 * 8192);  // about 30 seconds
  EXPECT_EQ(wav_play_file(*rt_, file("long.wav", wav_bytes(samples))), 0);
  const auto blocks = audio().captured();
  EXPECT_LT(blocks.size(), 40u);
  EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const auto& b) { return b.dropped; }));
  EXPECT_FALSE(wav_busy(*rt_));
  ASSERT_TRUE(console_key_waiting(*rt_));
  EXPECT_EQ(console_read_key(*rt_), 'x');
}

}  // namespace
}  // namespace cantoria
