// SDL audio end to end, through SDL's file-writing "disk" driver: blocks
// reach the device in order and their done reports come back through the
// event queue, from SDL's own audio thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../test_runtime.h"
#include "console/console.h"
#include "platform/backend.h"

namespace cantoria {
namespace {

TEST(SdlAudio, BlocksArePlayedInOrderAndReportedDone) {
  const std::string out =
      (std::filesystem::temp_directory_path() / ("cantoria_sdl_audio_" + std::to_string(::getpid()) + ".raw"))
          .string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  auto rt = testing::make_layer_runtime<ConsoleRuntime>("", /*fast_clock=*/false);
  std::string error;
  auto audio = platform::kSdlAudioDriver.create(rt->platform->events, *rt->platform->window, error);
  if (!audio) GTEST_SKIP() << "SDL audio with the disk driver is not available: " << error;

  std::vector<uint32_t> done;
  rt->console.wave_done_handler = [&done](uint32_t tag) { done.push_back(tag); };
  {
    auto stream = audio->open({11025, 8, 1}, "");
    ASSERT_TRUE(stream) << "the disk device did not open";
    std::vector<uint8_t> a(1500), b(700);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(1 + i % 200);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(201 + i % 50);
    ASSERT_TRUE(stream->write(a.data(), uint32_t(a.size()), 7));
    ASSERT_TRUE(stream->write(b.data(), uint32_t(b.size()), 8));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done.size() < 2 && std::chrono::steady_clock::now() < give_up) console_wait_event(*rt, 50);
    EXPECT_EQ(done, (std::vector<uint32_t>{7, 8}));

    // A reset drops what is queued and reports it as done all the same.
    std::vector<uint8_t> long_block(60000, 128);
    ASSERT_TRUE(stream->write(long_block.data(), uint32_t(long_block.size()), 9));
    stream->reset();
    pump_all_messages(*rt);
    EXPECT_EQ(done.back(), 9u);

    stream.reset();  // closes the device, which flushes the file
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_NE(std::search(written.begin(), written.end(), both.begin(), both.end()), written.end())
        << "the samples reached the device unchanged and in order";
  }
  audio.reset();
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace cantoria
