// The external voices against a real speech-dispatcher, started by
// speechd_e2e.sh (SPEECHD_ADDRESS names it) with the Brisa output module:
// a text is busy until the server ends it, a cancel ends it at once and
// the server speaks again afterwards, and a server that is not there fails
// the start without waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "../unit/test_runtime.h"
#include "speech/server_switch.h"
#include "speech/speech_runtime.h"

namespace cantoria {
namespace {

using Clock = std::chrono::steady_clock;

// Waits (pumping) until the server is idle; false after 30 s.
bool idle_within(SpeechRuntime& rt) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (server_busy(rt)) {
    if (Clock::now() > deadline) return false;
    console_wait_event(rt, 50);
  }
  return true;
}

std::unique_ptr<SpeechRuntime> real_time_runtime() {
  return testing::make_layer_runtime<SpeechRuntime>({}, /*fast_clock=*/false);
}

TEST(SpeechDispatcher, TextIsBusyUntilTheServerEndsIt) {
  auto rt = real_time_runtime();
  ASSERT_TRUE(start_speech_server(*rt, 1, 2, 0, "", 5));
  server_speak(*rt, "Bom dia. Este texto vai ao servidor de fala.");
  EXPECT_TRUE(server_busy(*rt));
  EXPECT_TRUE(idle_within(*rt));
  stop_speech_server(*rt);
}

TEST(SpeechDispatcher, CancelEndsTheTextAndTheServerSpeaksAgain) {
  for (const int type : {4, 54}) {
    auto rt = real_time_runtime();
    ASSERT_TRUE(start_speech_server(*rt, 1, 0, 0, "", type)) << type;
    std::string long_text;
    for (int i = 0; i < 12; ++i) long_text += "Uma frase longa para o servidor falar devagar. ";
    server_speak(*rt, long_text);
    server_speak(*rt, "e mais uma");
    ASSERT_TRUE(server_busy(*rt)) << type;
    server_cancel(*rt);
    EXPECT_FALSE(server_busy(*rt)) << type;
    server_speak(*rt, "de novo");
    EXPECT_TRUE(server_busy(*rt)) << type;
    EXPECT_TRUE(idle_within(*rt)) << type;
    stop_speech_server(*rt);
  }
}

TEST(SpeechDispatcher, VoiceNumberOutsideTheList) {
  auto rt = real_time_runtime();
  EXPECT_FALSE(start_speech_server(*rt, 99, 0, 0, "", 4));  // the voice must exist
  EXPECT_TRUE(start_speech_server(*rt, 99, 0, 0, "", 5));   // the first voice instead
  stop_speech_server(*rt);
}

TEST(SpeechDispatcher, NoServerThereFailsTheStartAtOnce) {
  const std::string saved = std::getenv("SPEECHD_ADDRESS") ? std::getenv("SPEECHD_ADDRESS") : "";
  ::setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/cantoria-speechd.sock", 1);
  auto rt = real_time_runtime();
  const auto before = Clock::now();
  EXPECT_FALSE(start_speech_server(*rt, 1, 0, 0, "", 5));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(20));
  EXPECT_FALSE(server_busy(*rt));
  server_speak(*rt, "nada");
  ::setenv("SPEECHD_ADDRESS", saved.c_str(), 1);
}

}  // namespace
}  // namespace cantoria
