// The external voices against a real speech-dispatcher, started by
// speechd_e2e.sh (SPEECHD_ADDRESS names it) with the Brisa output module:
// a text is busy until the server ends it, a cancel ends it at once and
// the server speaks again afterwards, a server that is not there fails
// the start without waiting, and a server killed in the middle of a run
// hands the speech over to the recorded voice.
//
// The module speaks into a file, as fast as it synthesises, so a text may
// have ended before the test asks: every check waits for the server's own
// events (seen through a connection that writes them down), never for a
// time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../unit/test_runtime.h"
#include "platform/speech_server.h"
#include "speech/front_end.h"
#include "speech/server_switch.h"
#include "speech/speech_runtime.h"

extern char** environ;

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

// What went through the connection: the numbers of the texts handed over
// and the events the server sent back.
struct Seen {
  std::mutex mutex;
  std::vector<uint64_t> texts;
  std::vector<platform::SpeechServerEvent> events;

  uint64_t last_text() {
    std::lock_guard<std::mutex> lock(mutex);
    return texts.empty() ? 0 : texts.back();
  }
  // Whether the server said that each text it took has ended (or was
  // cancelled); with `only` set, that text alone and ended by End.
  bool ended(uint64_t only = 0) {
    std::lock_guard<std::mutex> lock(mutex);
    auto ended_one = [&](uint64_t id, bool cancel_counts) {
      return std::any_of(events.begin(), events.end(), [&](const platform::SpeechServerEvent& e) {
        return e.message == id && (e.kind == platform::SpeechEventKind::End ||
                                   (cancel_counts && e.kind == platform::SpeechEventKind::Cancelled));
      });
    };
    if (only != 0) return ended_one(only, false);
    return std::all_of(texts.begin(), texts.end(), [&](uint64_t id) { return ended_one(id, true); });
  }
};

class RecordingConnection final : public platform::SpeechServerConnection {
 public:
  RecordingConnection(std::unique_ptr<platform::SpeechServerConnection> real, std::shared_ptr<Seen> seen)
      : real_(std::move(real)), seen_(std::move(seen)) {}
  std::vector<platform::SpeechVoiceInfo> voices() override { return real_->voices(); }
  bool set_voice(const std::string& name) override { return real_->set_voice(name); }
  bool set_rate(int rate) override { return real_->set_rate(rate); }
  bool set_pitch(int pitch) override { return real_->set_pitch(pitch); }
  uint64_t speak(std::string_view utf8) override {
    const uint64_t id = real_->speak(utf8);
    std::lock_guard<std::mutex> lock(seen_->mutex);
    if (id != 0) seen_->texts.push_back(id);
    return id;
  }
  void cancel() override { real_->cancel(); }
  void take_events(std::vector<platform::SpeechServerEvent>& out) override {
    const size_t before = out.size();
    real_->take_events(out);
    std::lock_guard<std::mutex> lock(seen_->mutex);
    seen_->events.insert(seen_->events.end(), out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
  }
  bool alive() override { return real_->alive(); }

 private:
  std::unique_ptr<platform::SpeechServerConnection> real_;
  std::shared_ptr<Seen> seen_;
};

// A real-time runtime whose server connections are written down in `seen`.
std::unique_ptr<SpeechRuntime> watched_runtime(const std::shared_ptr<Seen>& seen) {
  auto rt = real_time_runtime();
  rt->server.open_external =
      [seen](std::function<void()> notify) -> std::unique_ptr<platform::SpeechServerConnection> {
    platform::SpeechServerOptions options;
    options.notify = std::move(notify);
    std::string error;
    auto real = platform::open_speech_server(options, error);
    if (!real) return nullptr;
    return std::make_unique<RecordingConnection>(std::move(real), seen);
  };
  return rt;
}

TEST(SpeechDispatcher, TextIsBusyUntilTheServerEndsIt) {
  auto seen = std::make_shared<Seen>();
  auto rt = watched_runtime(seen);
  ASSERT_TRUE(start_speech_server(*rt, 1, 2, 0, "", 5));
  server_speak(*rt, "Bom dia. Este texto vai ao servidor de fala.");
  ASSERT_NE(seen->last_text(), 0u);
  // Not busy only once the server has said the text ended.
  if (!server_busy(*rt)) {
    EXPECT_TRUE(seen->ended());
  }
  EXPECT_TRUE(idle_within(*rt));
  EXPECT_TRUE(seen->ended(seen->last_text()));
  stop_speech_server(*rt);
}

TEST(SpeechDispatcher, CancelEndsTheTextAndTheServerSpeaksAgain) {
  for (const int type : {4, 54}) {
    auto seen = std::make_shared<Seen>();
    auto rt = watched_runtime(seen);
    ASSERT_TRUE(start_speech_server(*rt, 1, 0, 0, "", type)) << type;
    std::string long_text;
    for (int i = 0; i < 12; ++i) long_text += "Uma frase longa para o servidor falar devagar. ";
    server_speak(*rt, long_text);
    server_speak(*rt, "e mais uma");
    if (!server_busy(*rt)) {
      EXPECT_TRUE(seen->ended()) << type;
    }
    server_cancel(*rt);
    EXPECT_FALSE(server_busy(*rt)) << type;
    server_speak(*rt, "de novo");
    const uint64_t again = seen->last_text();
    ASSERT_NE(again, 0u) << type;
    EXPECT_TRUE(idle_within(*rt)) << type;
    EXPECT_TRUE(seen->ended(again)) << type;  // spoken to its end, not dropped
    stop_speech_server(*rt);
  }
}

// A speech-dispatcher of this test's own, on a socket of its own, with the
// configuration speechd_e2e.sh made (CANTORIA_E2E_SPEECHD_CONF).
class OwnServer {
 public:
  OwnServer() {
    char pattern[] = "/tmp/cantoria_speechd_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    const char* conf = std::getenv("CANTORIA_E2E_SPEECHD_CONF");
    if (conf == nullptr) return;
    socket_ = dir_ + "/fala.sock";
    std::vector<std::string> args = {"speech-dispatcher", "-s", "-c", "unix_socket", "-S", socket_, "-C", conf,
                                     "-L", dir_, "-l", "3", "-t", "60", "-P", dir_ + "/pid"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its module's audio goes to a file of its own.
    std::string wav = "CANTORIA_SPEECHD_WAV=" + dir_ + "/fala.wav";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("CANTORIA_SPEECHD_WAV=", 0) != 0) env.push_back(*e);
    env.push_back(wav.data());
    env.push_back(nullptr);
    // Its messages go to a file of its own too.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = dir_ + "/server.out";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (::posix_spawnp(&pid_, "speech-dispatcher", &actions, nullptr, argv.data(), env.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~OwnServer() {
    kill();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Waits (up to 20 s) for the server to listen.
  bool listening() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat st {};
    while (pid_ != 0 && ::stat(socket_.c_str(), &st) != 0) {
      if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid_ != 0;
  }
  std::string address() const { return "unix_socket:" + socket_; }
  // Killed at once, as a crash ends it, and collected.
  void kill() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  std::string dir_, socket_;
  pid_t pid_ = 0;
};

bool transcript_has(const SpeechRuntime& rt, const std::string& line) {
  return std::find(rt.transcript.lines.begin(), rt.transcript.lines.end(), line) != rt.transcript.lines.end();
}

// The server dies in the middle of a run: the next texts are said by the
// recorded voice, nothing waits on the dead server, and nothing is lost.
TEST(SpeechDispatcher, AServerKilledDuringTheRunLeavesTheRecordedVoiceSpeaking) {
  if (std::getenv("CANTORIA_E2E_SPEECHD_CONF") == nullptr) GTEST_SKIP() << "run by speechd_e2e.sh";
  OwnServer server;
  ASSERT_TRUE(server.listening());
  const std::string saved = std::getenv("SPEECHD_ADDRESS") ? std::getenv("SPEECHD_ADDRESS") : "";
  ::setenv("SPEECHD_ADDRESS", server.address().c_str(), 1);
  auto seen = std::make_shared<Seen>();
  auto rt = watched_runtime(seen);
  const bool started = start_speech_server(*rt, 1, 0, 0, "", 5);
  ::setenv("SPEECHD_ADDRESS", saved.c_str(), 1);
  ASSERT_TRUE(started);
  speech_set_server(*rt, true, 5);

  speak(*rt, "um");
  wait_while_speaking(*rt);
  EXPECT_TRUE(seen->ended(seen->last_text()));
  EXPECT_FALSE(transcript_has(*rt, "word um"));

  server.kill();
  const size_t texts_before = seen->texts.size();
  const auto before = std::chrono::steady_clock::now();
  for (const char* text : {"dois", "tres"}) {
    speak(*rt, text);
    wait_while_speaking(*rt);
    EXPECT_TRUE(transcript_has(*rt, std::string("word ") + text)) << text;
  }
  EXPECT_FALSE(rt->speech.server_active);
  EXPECT_EQ(seen->texts.size(), texts_before);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  stop_speech(*rt);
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
