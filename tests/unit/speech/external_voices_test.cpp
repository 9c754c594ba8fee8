// The external speech servers over a fake speech server: which voice, rate
// and pitch each type asks for, what text it sends, and when it counts as
// busy (only the server's own end and cancel events end a text).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../test_runtime.h"
#include "console/console.h"
#include "speech/front_end.h"
#include "speech/server_switch.h"
#include "speech/speech_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using platform::SpeechEventKind;

// What the fake server was asked, and what it will report; shared with the
// test, which outlives the connection.
struct FakeServer {
  std::vector<std::string> voice_names = {"uma", "duas", "tres"};
  std::string voice;
  std::vector<int> rates, pitches;
  std::vector<std::string> texts;
  int cancels = 0;
  bool refuse_speech = false;
  bool alive = true;
  bool reachable = true;      // a new connection can be opened
  bool dies_on_speech = false;  // goes away as the next text is handed over
  int opens = 0;
  std::vector<platform::SpeechServerEvent> events;
  std::function<void()> notify;
};

class FakeConnection final : public platform::SpeechServerConnection {
 public:
  explicit FakeConnection(std::shared_ptr<FakeServer> s) : s_(std::move(s)) {}
  std::vector<platform::SpeechVoiceInfo> voices() override {
    std::vector<platform::SpeechVoiceInfo> out;
    for (const std::string& n : s_->voice_names) out.push_back({n, "pt-BR", ""});
    return out;
  }
  bool set_voice(const std::string& name) override {
    s_->voice = name;
    return true;
  }
  bool set_rate(int rate) override {
    s_->rates.push_back(rate);
    return true;
  }
  bool set_pitch(int pitch) override {
    s_->pitches.push_back(pitch);
    return true;
  }
  uint64_t speak(std::string_view utf8) override {
    if (s_->dies_on_speech) s_->alive = false;
    if (s_->refuse_speech || !s_->alive) return 0;
    s_->texts.emplace_back(utf8);
    return s_->texts.size();
  }
  void cancel() override { ++s_->cancels; }
  void take_events(std::vector<platform::SpeechServerEvent>& out) override {
    out.insert(out.end(), s_->events.begin(), s_->events.end());
    s_->events.clear();
  }
  bool alive() override { return s_->alive; }

 private:
  std::shared_ptr<FakeServer> s_;
};

struct Fixture {
  std::unique_ptr<SpeechRuntime> rt = testing::make_layer_runtime<SpeechRuntime>();
  std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
  Fixture() {
    rt->server.open_external =
        [s = server](std::function<void()> notify) -> std::unique_ptr<platform::SpeechServerConnection> {
      ++s->opens;
      if (!s->reachable) return nullptr;
      s->notify = std::move(notify);
      return std::make_unique<FakeConnection>(s);
    };
  }
};

TEST(ExternalVoices, VoiceRateAndPitchByType) {
  const struct {
    int type, voice, speed, pitch;
    bool starts;
    const char* voice_name;
    std::vector<int> rates, pitches;
  } cases[] = {
      // Rate from -10..10 onto -100..100; no pitch.
      {5, 2, 3, 7, true, "duas", {30}, {}},
      {54, 3, -10, 0, true, "tres", {-100}, {}},
      // A voice outside the list: the first one at the server's rate 0.
      {5, 0, 4, 0, true, "uma", {0}, {}},
      {0, 9, 4, 0, true, "uma", {0}, {}},
      // Handed on as they are (within the server's range), 0 left alone.
      {4, 0, 0, 0, true, "uma", {}, {}},
      {4, 2, 150, -5, true, "duas", {100}, {-5}},
      {4, 4, 0, 0, false, "", {}, {}},
  };
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_EQ(start_speech_server(*f.rt, c.voice, c.speed, c.pitch, "", c.type), c.starts)
        << c.type << " " << c.voice;
    EXPECT_EQ(f.server->voice, c.voice_name) << c.type << " " << c.voice;
    EXPECT_EQ(f.server->rates, c.rates) << c.type << " " << c.voice;
    EXPECT_EQ(f.server->pitches, c.pitches) << c.type << " " << c.voice;
  }
}

// The builds number the servers differently: an unknown TIPOSAPI (an
// absent one is 0) is SAPI 5 in the full build and SAPI 4 in the reduced
// one, where a voice outside the list fails instead of falling back.
TEST(ExternalVoices, UnknownTypesByBuild) {
  const struct {
    bool reduced;
    int type;
    bool starts;
  } cases[] = {
      {false, 0, true}, {false, 7, true}, {false, 5, true}, {false, 54, true}, {true, 0, false},
      {true, 7, false}, {true, 4, false}, {true, 5, true},  {true, 54, true},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.rt->config.variant = c.reduced ? kReducedBuild : kFullBuild;
    EXPECT_EQ(start_speech_server(*f.rt, 4, 2, 0, "", c.type), c.starts) << c.reduced << " " << c.type;
  }
}

TEST(ExternalVoices, NoVoiceOrNoServerFailsTheStart) {
  Fixture f;
  f.server->voice_names.clear();
  EXPECT_FALSE(start_speech_server(*f.rt, 1, 0, 0, "", 5));
  f.rt->server.open_external = [](std::function<void()>) { return nullptr; };
  EXPECT_FALSE(start_speech_server(*f.rt, 1, 0, 0, "", 5));
  EXPECT_FALSE(server_busy(*f.rt));
  server_speak(*f.rt, "nada");  // no connection: nothing happens
}

TEST(ExternalVoices, TextsAsEachTypeSendsThem) {
  const struct {
    int type;
    const char* text;
    std::vector<std::string> sent;
  } cases[] = {
      {5, "", {" "}},  {5, "Ação"_cp, {"Ação"}},  // utf8-literal
      {5, "7", {"7"}}, {4, "7", {"7."}},         {4, "  7 ", {"7."}},
      {4, "   ", {}},  {4, "Olá"_cp, {"Olá"}},  // utf8-literal
  };
  for (const auto& c : cases) {
    Fixture f;
    ASSERT_TRUE(start_speech_server(*f.rt, 1, 0, 0, "", c.type));
    server_speak(*f.rt, c.text);
    EXPECT_EQ(f.server->texts, c.sent) << c.type << " [" << c.text << "]";
  }
}

TEST(ExternalVoices, BusyUntilTheServerEndsOrCancelsTheText) {
  for (const SpeechEventKind ending : {SpeechEventKind::End, SpeechEventKind::Cancelled}) {
    Fixture f;
    ASSERT_TRUE(start_speech_server(*f.rt, 1, 0, 0, "", 5));
    server_speak(*f.rt, "um");
    server_speak(*f.rt, "dois");
    EXPECT_TRUE(server_busy(*f.rt));
    f.server->events = {{1, SpeechEventKind::Begin}, {1, SpeechEventKind::End}, {2, SpeechEventKind::Begin}};
    EXPECT_TRUE(server_busy(*f.rt));                 // the second still sounds
    f.server->events = {{7, SpeechEventKind::End}};  // not ours
    EXPECT_TRUE(server_busy(*f.rt));
    f.server->events = {{2, ending}};
    EXPECT_FALSE(server_busy(*f.rt));
  }
}

TEST(ExternalVoices, CancelDropsWhatIsQueued) {
  for (const int type : {4, 5}) {
    Fixture f;
    ASSERT_TRUE(start_speech_server(*f.rt, 1, 0, 0, "", type));
    server_speak(*f.rt, "um texto longo");
    ASSERT_TRUE(server_busy(*f.rt));
    server_cancel(*f.rt);
    EXPECT_EQ(f.server->cancels, 1) << type;
    EXPECT_FALSE(server_busy(*f.rt)) << type;
  }
}

TEST(ExternalVoices, AServerThatWentAwayIsNeverBusy) {
  Fixture f;
  ASSERT_TRUE(start_speech_server(*f.rt, 1, 0, 0, "", 5));
  server_speak(*f.rt, "um");
  ASSERT_TRUE(server_busy(*f.rt));
  f.server->alive = false;
  EXPECT_FALSE(server_busy(*f.rt));
  stop_speech_server(*f.rt);  // returns: nothing left to wait for
}

// The server going away during the run: the recorded voice says the text
// (nothing is lost, nothing waits on the dead server) and goes on speaking;
// every 15 s the next text tries the server again, and once it answers the
// texts go to it again.
TEST(ExternalVoices, ALostServerHandsOverToTheRecordedVoiceUntilItIsBack) {
  Fixture f;
  SpeechRuntime& rt = *f.rt;
  ASSERT_TRUE(start_speech_server(rt, 2, 3, 0, "", 5));
  speech_set_server(rt, true, 5);
  auto recorded = [&rt] {
    std::vector<std::string> words;
    for (const std::string& line : rt.transcript.lines)
      if (line.rfind("word ", 0) == 0) words.push_back(line.substr(5));
    return words;
  };
  auto say = [&](const char* text) {
    rt.transcript.lines.clear();
    speak(rt, text);
    wait_while_speaking(rt);
  };
  using Words = std::vector<std::string>;

  say("um");
  EXPECT_EQ(f.server->texts, Words{"um"});
  EXPECT_EQ(recorded(), Words{});
  f.server->events.push_back({1, SpeechEventKind::End});

  f.server->alive = false;
  f.server->reachable = false;
  say("dois");
  EXPECT_EQ(recorded(), Words{"dois"});
  EXPECT_FALSE(rt.speech.server_active);
  const int opens = f.server->opens;
  say("tres");  // too soon to try the server again
  EXPECT_EQ(recorded(), Words{"tres"});
  EXPECT_EQ(f.server->opens, opens);

  delay_pumping(rt, 15000);
  say("quatro");  // tried, still away
  EXPECT_EQ(recorded(), Words{"quatro"});
  EXPECT_EQ(f.server->opens, opens + 1);

  f.server->reachable = true;
  f.server->alive = true;
  f.server->rates.clear();
  say("cinco");  // the last try was just now
  EXPECT_EQ(recorded(), Words{"cinco"});
  delay_pumping(rt, 15000);
  say("seis");
  EXPECT_EQ(recorded(), Words{});
  EXPECT_EQ(f.server->texts.back(), "seis");
  EXPECT_TRUE(rt.speech.server_active);
  EXPECT_EQ(f.server->voice, "duas");  // started again as before
  EXPECT_EQ(f.server->rates, std::vector<int>{30});

  // Gone just as a text is handed over: that text is said all the same.
  f.server->events.push_back({f.server->texts.size(), SpeechEventKind::End});
  f.server->dies_on_speech = true;
  say("sete");
  EXPECT_EQ(recorded(), Words{"sete"});
  EXPECT_FALSE(rt.speech.server_active);
}

TEST(ExternalVoices, RefusedTextBeepsOrCancelsByType) {
  for (const int type : {4, 5}) {
    Fixture f;
    ASSERT_TRUE(start_speech_server(*f.rt, 1, 0, 0, "", type));
    f.server->refuse_speech = true;
    f.rt->transcript.lines.clear();
    server_speak(*f.rt, "um");
    bool beeped = false;
    for (const std::string& line : f.rt->transcript.lines) beeped |= line.rfind("beep", 0) == 0;
    EXPECT_EQ(beeped, type == 5) << type;
    EXPECT_FALSE(server_busy(*f.rt)) << type;
  }
}

// The server's events come on its own thread; all that thread does is put
// a wake-up in the queue, which ends a wait at once.
TEST(ExternalVoices, ServerThreadOnlyWakesTheWaitingLoop) {
  Fixture f;
  ASSERT_TRUE(start_speech_server(*f.rt, 1, 0, 0, "", 5));
  ASSERT_TRUE(f.server->notify);
  platform::Event e;
  while (f.rt->platform->events.pop(e)) {
  }
  std::thread([&] { f.server->notify(); }).join();
  ASSERT_TRUE(f.rt->platform->events.pop(e));
  EXPECT_EQ(e.type, platform::EventType::Wake);
}

}  // namespace
}  // namespace cantoria
