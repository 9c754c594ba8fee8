// Opening the sound device when another program holds it: the reduced build
// tries again, pausing between tries, for as long as the device says it is
// busy; a missing device, the full build and a program that is ending never
// wait for it.
#include <gtest/gtest.h>

#include "../test_runtime.h"
#include "config/build_variant.h"
#include "console/console.h"
#include "platform/headless/headless_audio.h"
#include "sound/sound_runtime.h"
#include "sound/wav_player.h"

namespace cantoria {
namespace {

struct Attempt {
  const char* what;
  BuildVariant variant;
  int busy_opens;      // opens that find the device held elsewhere
  bool no_device;      // the machine has no sound at all
  int result;          // of wav_play_pcm
  size_t opens;        // how many times the device was asked for
  uint64_t waited_ms;  // on the virtual clock
};

TEST(WavDeviceRetry, BusyDeviceIsAskedAgainOnlyInTheReducedBuild) {
  const Attempt attempts[] = {
      {"free at once", kReducedBuild, 0, false, 0, 1, 0},
      {"busy three times, then free", kReducedBuild, 3, false, 0, 4, 300},
      {"busy for the last allowed try", kReducedBuild, 100, false, 0, 101, 10000},
      {"busy for longer than ten seconds", kReducedBuild, 500, false, kWavNoDevice, 101, 10000},
      {"no device: no pause at all", kReducedBuild, 0, true, kWavNoDevice, 1, 0},
      {"full build: one try", kFullBuild, 3, false, kWavNoDevice, 1, 0},
  };
  const std::vector<uint8_t> samples(200, 128);
  for (const Attempt& a : attempts) {
    auto rt = testing::make_layer_runtime<SoundRuntime>();
    rt->config.variant = a.variant;
    auto& audio = static_cast<platform::HeadlessAudio&>(*rt->platform->audio);
    audio.set_busy_opens(a.busy_opens);
    audio.set_fail_open(a.no_device);
    const uint64_t start = console_now_ms(*rt);
    EXPECT_EQ(wav_play_pcm(*rt, samples.data(), samples.size(), 11025, 1, 8), a.result) << a.what;
    EXPECT_EQ(audio.opened_devices().size(), a.opens) << a.what;
    EXPECT_EQ(console_now_ms(*rt) - start, a.waited_ms) << a.what;
  }
}

// Closing the window while the player waits for the device ends the wait at
// the next pause: the program does not sit out the ten seconds.
TEST(WavDeviceRetry, ClosingTheWindowEndsTheTries) {
  auto rt = testing::make_layer_runtime<SoundRuntime>("{Wait 450}{Close}");
  rt->config.variant = kReducedBuild;
  ensure_console_window(*rt);  // keys come only to a window
  auto& audio = static_cast<platform::HeadlessAudio&>(*rt->platform->audio);
  audio.set_busy_opens(1000);
  const std::vector<uint8_t> samples(200, 128);
  EXPECT_EQ(wav_play_pcm(*rt, samples.data(), samples.size(), 11025, 1, 8), kWavNoDevice);
  EXPECT_TRUE(rt->quitting);
  EXPECT_LE(console_now_ms(*rt), 500u);
  EXPECT_LE(audio.opened_devices().size(), 6u);
}

// The busy device as a fault of a headless run (CANTORIA_FAULTS), beside the others.
TEST(HeadlessFaults, ItemsAreReadAndBadOnesRefused) {
  struct Case {
    const char* text;
    bool ok;
    int busy;
    int lost;
  } cases[] = {
      {"audio-busy=3", true, 3, -1},   {"audio-lost=2,audio-busy=0", true, 0, 2},
      {"audio-busy=-1", false, 0, -1}, {"audio-busy=x", false, 0, -1},
      {"audio-busy", false, 0, -1},
  };
  for (const Case& c : cases) {
    platform::HeadlessFaults faults;
    std::string error;
    EXPECT_EQ(platform::parse_headless_faults(c.text, faults, error), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(faults.audio_busy_opens, c.busy) << c.text;
    EXPECT_EQ(faults.audio_lost_after, c.lost) << c.text;
  }
}

}  // namespace
}  // namespace cantoria
