// The speech-server switch: tuning factors, where the built-in synthesiser
// looks for its files, and the dispatch by server type.
#include "speech/server_switch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../test_runtime.h"
#include "brisa/pipeline.h"
#include "speech/speech_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// A single setting s drives both factors: duration is 0.8 - s/15 and pitch is (s + 11)/11. For s =
// 3 that gives 0.8 - 0.2 = 0.6 and 14/11; s = 11 gives a pitch of 2 and s = -11 gives 0.
TEST(BrisaTuning, FactorsFromSpeedAndPitch) {
  const struct {
    int setting;
    double duration, pitch;
  } cases[] = {{0, 0.8, 1.0}, {3, 0.6, 14.0 / 11}, {10, 0.8 - 10 / 15.0, 21.0 / 11}, {-6, 1.2, 5.0 / 11},
               {11, 0.8 - 11 / 15.0, 2.0}, {-5, 0.8 + 5 / 15.0, 6.0 / 11}, {-11, 0.8 + 11 / 15.0, 0.0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(brisa_duration_factor(c.setting), c.duration, 1e-9) << c.setting;
    EXPECT_NEAR(brisa_pitch_factor(c.setting), c.pitch, 1e-9) << c.setting;
  }
}

// Each path is DIR, a backslash, BASE and an extension. The diphone list also takes "_" and the
// MBROLA_DB voice, as in "meu_br3.dfn".
TEST(BrisaSettings, PathsFromTheConfiguration) {
  auto rt = testing::make_layer_runtime<SpeechRuntime>();
  testing::use_test_config(*rt, "[BRISATTS]\nDIR=/opt/voz\nBASE=meu\nMBROLA_DB=br3\n");
  read_brisa_settings(*rt);
  EXPECT_EQ(rt->server.brisa.database, "br3");
  EXPECT_EQ(rt->server.brisa.rules, "/opt/voz\\meu.nrl");
  EXPECT_EQ(rt->server.brisa.exceptions, "/opt/voz\\meu.exc");
  EXPECT_EQ(rt->server.brisa.abbreviations, "/opt/voz\\meu.abr");
  EXPECT_EQ(rt->server.brisa.prosody, "/opt/voz\\meu.pro");
  EXPECT_EQ(rt->server.brisa.diphones, "/opt/voz\\meu_br3.dfn");  // each voice its own list
  // Read once: a later change of the file is not seen.
  testing::use_test_config(*rt, "[BRISATTS]\nDIR=/outro\n");
  read_brisa_settings(*rt);
  EXPECT_EQ(rt->server.brisa.rules, "/opt/voz\\meu.nrl");

  // With no configuration, the database is br4 and the paths lie under \falaro\brisatts with base
  // portug. The default diphone list then has no voice suffix.
  auto fresh = testing::make_layer_runtime<SpeechRuntime>();
  read_brisa_settings(*fresh);
  EXPECT_EQ(fresh->server.brisa.database, "br4");
  EXPECT_EQ(fresh->server.brisa.rules, "\\falaro\\brisatts\\portug.nrl");
  EXPECT_EQ(fresh->server.brisa.diphones, "\\falaro\\brisatts\\portug.dfn");
}

// open_external is replaced by one that never yields a server. So every type listed, unknown 99
// included, must fail to start, keep its type and report not busy, while speak, cancel and stop
// can still be called.
TEST(SpeechServer, ExternalTypesFailToStartWithoutAServer) {
  auto rt = testing::make_layer_runtime<SpeechRuntime>();
  rt->server.open_external = [](std::function<void()>) { return nullptr; };
  for (int type : {4, 5, 54, 0, 1, 99}) {
    EXPECT_FALSE(start_speech_server(*rt, 1, 0, 0, "", type)) << type;
    EXPECT_EQ(rt->server.type, type);
    EXPECT_FALSE(server_busy(*rt));
    server_speak(*rt, "nada");
    server_cancel(*rt);
    stop_speech_server(*rt);
  }
}

// This test runs only where the br4 voice file is readable. A speed of 3 and a pitch of 11 give
// factors 0.6 and 2.0. The sound must reach the WAV player, seen as a transcript line starting
// with "image", and the server is stopped only once it is idle.
TEST(SpeechServer, BuiltInSynthesiserSpeaksThroughTheWavPlayer) {
  if (::access("/usr/share/mbrola/br4/br4", R_OK) != 0) GTEST_SKIP() << "the br4 voice is not installed";
  auto rt = testing::make_layer_runtime<SpeechRuntime>();
  testing::use_test_config(*rt, std::string("[BRISATTS]\nDIR=") + CANTORIA_BINARY_DIR + "/brisa\n");
  ASSERT_TRUE(start_speech_server(*rt, 0, 3, 11, "", kBuiltInServer));
  EXPECT_NEAR(rt->brisa.duration_factor, 0.6, 1e-9);
  EXPECT_NEAR(rt->brisa.pitch_factor, 2.0, 1e-9);
  server_speak(*rt, "Olá, mundo."_cp);
  bool image_played = false;
  for (const std::string& event : rt->transcript.lines) image_played |= event.rfind("image", 0) == 0;
  EXPECT_TRUE(image_played);
  while (server_busy(*rt)) console_wait_event(*rt, 50);
  stop_speech_server(*rt);
  EXPECT_FALSE(rt->brisa.started);
}

TEST(SpeechServer, BuiltInStartFailsWithoutItsData) {
  auto rt = testing::make_layer_runtime<SpeechRuntime>();
  testing::use_test_config(*rt, "[BRISATTS]\nDIR=/nonexistent/folder\n");
  EXPECT_FALSE(start_speech_server(*rt, 0, 0, 0, "", kBuiltInServer));
  EXPECT_NEAR(rt->brisa.duration_factor, 0.8, 1e-9);  // the factors are set whatever the start gave
}

}  // namespace
}  // namespace cantoria
