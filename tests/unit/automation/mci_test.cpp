// The MCI command strings scripts send: first against a recording player
// (what reaches the player, the answers), then against libmpv with short
// files made by ffmpeg for the test.
#include "automation/mci.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../test_runtime.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"

namespace cantoria {
namespace {

using testing::make_layer_runtime;

class MciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantoria_mci_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_dir_ = platform::current_directory();
    ASSERT_TRUE(platform::change_directory(dir_));
  }
  void TearDown() override {
    // The state and its devices go first, before the working directory changes and the files are
    // removed.
    st_.reset();
    platform::change_directory(old_dir_);
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Every player call is written into log_ as text; 10000 is what "status length" answers.
  void record() {
    log_ = std::make_shared<std::vector<std::string>>();
    st_->media = platform::make_recording_media_service(log_, 10000);
  }
  // The file is created empty: open only checks that it exists, and a missing file fails.
  void touch(const std::string& name) { std::fclose(std::fopen((dir_ + "/" + name).c_str(), "w")); }
  std::string mci(std::string_view command) { return mci_command(*rt_, *st_, command); }

  std::unique_ptr<ConsoleRuntime> rt_ = make_layer_runtime<ConsoleRuntime>();
  std::unique_ptr<AutomationState> st_ = std::make_unique<AutomationState>();
  std::shared_ptr<std::vector<std::string>> log_;
  std::string dir_, old_dir_;
};

TEST_F(MciTest, DevicesAreNumberedFromOneAndAnswerByAlias) {
  record();
  touch("a.mp3");
  touch("b.mp4");
  // The "mpegvideo!" device prefix does not reach the player: the first log entry is "open a.mp3".
  EXPECT_EQ(mci("open \"mpegvideo!a.mp3\" alias musica"), "1");
  EXPECT_EQ(mci("open b.mp4 alias Video shareable"), "2");
  EXPECT_EQ(mci("open b.mp4 alias video"), "");  // the alias is taken (any case)
  EXPECT_EQ(mci("status MUSICA mode"), "stopped");
  EXPECT_EQ(mci("status musica length"), "10000");
  EXPECT_EQ(mci("close musica"), "");
  EXPECT_EQ(mci("status musica mode"), "");       // what scripts test for "not open"
  EXPECT_EQ(mci("open a.mp3 alias outra"), "1");  // the lowest free number again
  EXPECT_EQ(log_->front(), "open a.mp3");         // the file layer keeps relative names relative
}

// play from 2000 logs "play 2000" and a plain play logs "play -1"; status and set log nothing.
// Volume logs both channels: a right of 5000 shows as 1000, and -4 gives 0 for both.
TEST_F(MciTest, PlayerCallsFollowTheCommands) {
  record();
  touch("a.mp3");
  ASSERT_EQ(mci("open a.mp3 alias m"), "1");
  log_->clear();
  const char* commands[] = {
      "play m from 2000",
      "pause m",
      "status m mode",
      "seek m to 5000",
      "status m position",
      "play m",
      "stop m",
      "setaudio m left volume to 300",
      "setaudio m right volume to 5000",
      "setaudio m volume to -4",
      "window m handle 12345",
      "set m time format milliseconds",
  };
  std::vector<std::string> answers;
  for (const char* c : commands) answers.push_back(mci(c));
  EXPECT_EQ(answers[2], "paused");
  EXPECT_EQ(answers[4], "5000");
  const std::vector<std::string> expected = {"play 2000",       "pause",      "seek 5000",
                                             "play -1",         "stop",       "volume 300 1000",
                                             "volume 300 1000", "volume 0 0", "embed 12345"};
  EXPECT_EQ(*log_, expected);
}

// Every malformed or unknown command answers the empty text, and none of them reaches the player.
TEST_F(MciTest, ErrorsAndUnknownWordsAnswerTheEmptyText) {
  record();
  touch("a.mp3");
  ASSERT_EQ(mci("open a.mp3 alias m"), "1");
  log_->clear();
  const char* commands[] = {
      "",
      "status nada mode",
      "play nada",                 // no alias, no file
      "open missing.mp3 alias x",  // no such file
      "open a.mp3 alias",          // alias without its name
      "open a.mp3 alias y bogus",  // a word MCI does not know
      "play m from abc",           // not a number
      "play m sideways",
      "seek m to here",
      "status m colour",
      "setaudio m left volume to lots",
      "window m handle janela",
      "fly m",
  };
  for (const char* c : commands) EXPECT_EQ(mci(c), "") << c;
  EXPECT_TRUE(log_->empty());  // nothing reached the player
  EXPECT_EQ(mci(std::string(kMciCommandMax + 1, 'x')), "");
}

// A file name used as the device opens one device without an alias; once its player has stopped,
// the next command closes it.
TEST_F(MciTest, PlayOfAFileOpensItAndClosesItWhenItStops) {
  record();
  touch("som.wav");
  EXPECT_EQ(mci("play som.wav"), "");
  ASSERT_EQ(st_->devices.size(), 1u);
  EXPECT_EQ(mci("status som.wav mode"), "playing");
  st_->devices.front().player->stop();
  mci("status som.wav mode");  // any command lets stopped ones go
  EXPECT_TRUE(st_->devices.empty());
  // A name with a blank, unquoted, is no file: nothing plays.
  touch("com branco.wav");
  EXPECT_EQ(mci("play com branco.wav"), "");
  EXPECT_TRUE(st_->devices.empty());
}

TEST_F(MciTest, WaitingPlayStopsOnAKeyAndDiscardsIt) {
  record();
  touch("longo.wav");
  // This runtime has the key "a" waiting, which ends the waiting play.
  rt_ = make_layer_runtime<ConsoleRuntime>("a");
  play_media_file(*rt_, *st_, "longo.wav", true);
  EXPECT_FALSE(console_key_waiting(*rt_));
  EXPECT_TRUE(st_->devices.empty());  // "myfile" closed
  const std::vector<std::string> expected_end = {"stop", "destroy"};
  ASSERT_GE(log_->size(), 2u);
  // A waiting play ends with the player stopped and then destroyed.
  EXPECT_EQ(std::vector<std::string>(log_->end() - 2, log_->end()), expected_end);
}

// The real player: short files made here by ffmpeg, no screen, no sound.
class MpvTest : public MciTest {
 protected:
  // The test is skipped without ffmpeg or without libmpv. It makes a 1.5 s tone and a 1 s video,
  // whose lengths are answered as 1500 and 1000, and an empty estragado.mp4 that is no media.
  void SetUp() override {
    MciTest::SetUp();
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
    ASSERT_EQ(
        std::system("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=1.5 -ac 2 tom.wav"),
        0);
    ASSERT_EQ(std::system("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=1 "
                          "-pix_fmt yuv420p video.mp4"),
              0);
    std::fclose(std::fopen("estragado.mp4", "w"));
    platform::MediaOptions options;
    options.headless = true;
    // An empty wake is enough here, because the test polls the status itself.
    options.wake = [] {};
    st_->media = platform::make_media_service(options, {"mpv"});
    if (std::string_view(st_->media->name()) != "mpv") GTEST_SKIP() << "built without libmpv";
  }
};

TEST_F(MpvTest, OpenPlayPauseSeekAndClose) {
  EXPECT_EQ(mci("open \"mpegvideo!tom.wav\" alias musica"), "1");
  EXPECT_EQ(mci("open video.mp4 alias video"), "2");
  EXPECT_EQ(mci("status musica length"), "1500");
  EXPECT_EQ(mci("status video length"), "1000");
  EXPECT_EQ(mci("status musica mode"), "stopped");
  EXPECT_EQ(mci("play musica"), "");
  EXPECT_EQ(mci("status musica mode"), "playing");
  EXPECT_EQ(mci("pause musica"), "");
  EXPECT_EQ(mci("status musica mode"), "paused");
  EXPECT_EQ(mci("seek musica to 700"), "");
  EXPECT_EQ(mci("status musica position"), "700");
  EXPECT_EQ(mci("setaudio musica left volume to 200"), "");
  EXPECT_EQ(mci("window video handle 0"), "");
  // About 100 ms are left to play, and the loop below waits up to 150 × 20 ms = 3 s for the end.
  EXPECT_EQ(mci("play musica from 1400"), "");
  // Played to its end, the device stays open, stopped at the end.
  for (int i = 0; i < 150 && mci("status musica mode") == "playing"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(mci("status musica mode"), "stopped");
  EXPECT_EQ(mci("close musica"), "");
  EXPECT_EQ(mci("status musica mode"), "");
  EXPECT_EQ(mci("open estragado.mp4 alias x"), "");  // not media
  EXPECT_EQ(mci("status x mode"), "");
}

}  // namespace
}  // namespace cantoria
