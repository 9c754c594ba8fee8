// The external speech servers (types 4, 5 and 54) over the user's speech
// server. The server speaks on its own; what it reports (a text began,
// ended, was cancelled) comes from its thread as a wake-up and is read here,
// on the user-interface thread, when the switch asks whether it is busy.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "speech/server_switch.h"
#include "speech/speech_runtime.h"
#include "text/encoding.h"

namespace cantoria {
namespace {

constexpr int kSapi4 = 4;
// A text the server took but never began after this long is taken as lost
// (the server stopped answering without closing its socket).
constexpr uint64_t kNeverBeganMs = 15000;

int clamp_setting(int value) {
  return std::clamp(value, -100, 100);
}

class DispatcherVoice final : public ExternalSpeechServer {
 public:
  explicit DispatcherVoice(int type) : type_(type) {}

  bool start(SpeechRuntime& rt, int voice, int speed, int pitch, std::string_view) override {
    connection_ = open(rt);
    if (!connection_) return false;
    const std::vector<platform::SpeechVoiceInfo> voices = connection_->voices();
    if (voices.empty()) return fail();
    const int count = static_cast<int>(voices.size());
    if (type_ == kSapi4) {
      // The voice-th voice the server lists; 0 counts as the first.
      if (voice == 0) voice = 1;
      if (voice < 1 || voice > count) return fail();
    } else if (voice < 1 || voice > count) {
      voice = 1;
      speed = 0;
    }
    if (!connection_->set_voice(voices[static_cast<size_t>(voice - 1)].name)) return fail();
    if (type_ == kSapi4) {
      // Handed on unchanged, 0 leaving the server's own setting alone.
      if (speed != 0) connection_->set_rate(clamp_setting(speed));
      if (pitch != 0) connection_->set_pitch(clamp_setting(pitch));
    } else {
      connection_->set_rate(clamp_setting(speed * 10));  // -10..10 to the server's -100..100
    }
    return true;
  }

  void stop(SpeechRuntime& rt) override {
    if (type_ != kSapi4)
      while (!rt.quitting && busy(rt, false)) delay_pumping(rt, 300);
    connection_.reset();
    pending_.clear();
  }

  void speak(SpeechRuntime& rt, std::string_view text) override {
    if (!connection_) return;
    std::string said;
    if (type_ == kSapi4) {
      const std::string_view trimmed = trim_blanks(text);
      if (trimmed.empty()) return;
      // A lone digit is read as a number, not as a letter name.
      said = trimmed.size() == 1 && trimmed[0] >= '0' && trimmed[0] <= '9' ? std::string{trimmed[0], '.'}
                                                                           : std::string(trimmed);
      if (console_key_waiting(rt)) return;
      if (!pending_.empty()) delay_pumping(rt, 20);
    } else {
      said = text.empty() ? std::string(" ") : std::string(text);
    }
    const uint64_t id = connection_->speak(cp1252_to_utf8(said));
    if (id == 0) {
      if (type_ == kSapi4) {
        cancel(rt);
      } else {
        console_write(rt, "\a");  // the console sounds it and records it
      }
      return;
    }
    pending_.push_back({id, false, console_now_ms(rt)});
  }

  bool busy(SpeechRuntime& rt, bool) override {
    if (!connection_) return false;
    read_events(rt);
    return !pending_.empty();
  }

  bool lost(SpeechRuntime&) override { return connection_ && !connection_->alive(); }

  void cancel(SpeechRuntime& rt) override {
    if (!connection_) return;
    if (type_ == kSapi4) {
      if (!pending_.empty()) {
        delay_pumping(rt, 50);
        connection_->cancel();
        delay_pumping(rt, 150);
      }
    } else {
      connection_->cancel();
      delay_pumping(rt, 50);
    }
    pending_.clear();
  }

 private:
  struct Pending {
    uint64_t id;
    bool began;
    uint64_t since_ms;
  };

  static std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
      s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
      s.remove_suffix(1);
    return s;
  }

  std::unique_ptr<platform::SpeechServerConnection> open(SpeechRuntime& rt) {
    platform::Platform* p = rt.platform.get();
    // Runs on the server's thread: a wake-up in the queue, nothing more.
    auto notify = [p] {
      platform::Event e;
      e.type = platform::EventType::Wake;
      p->events.push(e);
      p->window->wake();
    };
    if (rt.server.open_external) return rt.server.open_external(notify);
    platform::SpeechServerOptions options;
    options.notify = notify;
    options.type = type_;
    std::string error;
    return platform::open_speech_server(options, error);
  }

  bool fail() {
    connection_.reset();
    return false;
  }

  void read_events(SpeechRuntime& rt) {
    events_.clear();
    connection_->take_events(events_);
    for (const platform::SpeechServerEvent& e : events_) {
      auto it =
          std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == e.message; });
      if (it == pending_.end()) continue;
      if (e.kind == platform::SpeechEventKind::Begin) {
        it->began = true;
      } else {
        pending_.erase(it);
      }
    }
    if (pending_.empty()) return;
    // A server that went away ends nothing: its texts count as done, so no
    // wait hangs on them.
    const uint64_t now = console_now_ms(rt);
    if (!connection_->alive()) {
      pending_.clear();
      return;
    }
    std::erase_if(pending_, [&](const Pending& p) {
      return !p.began && now > p.since_ms && now - p.since_ms > kNeverBeganMs;
    });
  }

  int type_;
  std::unique_ptr<platform::SpeechServerConnection> connection_;
  std::vector<Pending> pending_;
  std::vector<platform::SpeechServerEvent> events_;
};

}  // namespace

std::unique_ptr<ExternalSpeechServer> make_external_speech_server(int type) {
  return std::make_unique<DispatcherVoice>(type);
}

}  // namespace cantoria
