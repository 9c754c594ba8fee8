// An outside speech server: a voice service that takes whole texts, speaks
// them by itself and tells when each text began, ended or was cancelled.
// On Linux this is speech-dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cantoria::platform {

enum class SpeechEventKind : uint8_t { Begin, End, Cancelled };

struct SpeechServerEvent {
  uint64_t message = 0;  // as speak() returned it
  SpeechEventKind kind = SpeechEventKind::End;
};

struct SpeechVoiceInfo {
  std::string name;  // UTF-8, as the server names it
  std::string language;
  std::string variant;
};

// One connection. Every method is called on the user-interface thread.
class SpeechServerConnection {
 public:
  virtual ~SpeechServerConnection() = default;
  // In the order the server lists them; empty when it has none.
  virtual std::vector<SpeechVoiceInfo> voices() = 0;
  virtual bool set_voice(const std::string& name) = 0;
  virtual bool set_rate(int rate) = 0;    // -100..100
  virtual bool set_pitch(int pitch) = 0;  // -100..100
  // Queues a UTF-8 text and returns its message number, 0 when the server
  // refused it.
  virtual uint64_t speak(std::string_view utf8) = 0;
  // Stops what is being said and drops what is queued.
  virtual void cancel() = 0;
  // The events that arrived since the last call, in order.
  virtual void take_events(std::vector<SpeechServerEvent>& out) = 0;
  // False once the server has gone away (its texts will never end).
  virtual bool alive() = 0;
};

struct SpeechServerOptions {
  std::string client_name = "cantoria";
  // Called on the server's own thread whenever an event arrives: it may only
  // post a wake-up, never touch the program's state.
  std::function<void()> notify;
  // The server type the switch asked for (4, 5 or 54): a system with more
  // than one voice service picks the matching one; others ignore it.
  int type = 5;
};

// A connection to the user's speech server, or null with the reason in
// error when there is none to reach (or this build has no client for it).
std::unique_ptr<SpeechServerConnection> open_speech_server(const SpeechServerOptions& options,
                                                           std::string& error);

}  // namespace cantoria::platform
