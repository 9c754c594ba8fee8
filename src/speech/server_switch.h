// The speech-server switch: one set of operations (start, stop, speak,
// busy, cancel) over the built-in synthesiser and the external voices, so
// the front-end and the start-up never need to know which one speaks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/build_variant.h"
#include "platform/speech_server.h"

namespace cantoria {

struct SpeechRuntime;

// An external speech server (types 4, 5 and 54). Each adapter offers the
// switch's five operations.
class ExternalSpeechServer {
 public:
  virtual ~ExternalSpeechServer() = default;
  virtual bool start(SpeechRuntime& rt, int voice, int speed, int pitch, std::string_view output_name) = 0;
  virtual void stop(SpeechRuntime& rt) = 0;
  virtual void speak(SpeechRuntime& rt, std::string_view text) = 0;
  virtual bool busy(SpeechRuntime& rt, bool strict) = 0;
  virtual void cancel(SpeechRuntime& rt) = 0;
  // The server went away after it started (it will never speak again on
  // this connection).
  virtual bool lost(SpeechRuntime&) { return false; }
};

// The adapter for a server type other than 3: 4 (speed and pitch handed on,
// pending texts counted), 54 and every other value (rate from -10 to 10, no
// pitch). All of them speak through the user's speech server.
std::unique_ptr<ExternalSpeechServer> make_external_speech_server(int type);

// Opens the connection an external adapter speaks through; notify is
// called from the server's own thread when an event arrives.
using SpeechServerOpener =
    std::function<std::unique_ptr<platform::SpeechServerConnection>(std::function<void()> notify)>;

// Where the built-in synthesiser finds its voice and data files (the
// BRISATTS keys, read once).
struct BrisaSettings {
  bool read = false;
  std::string database;                                             // MBROLA_DB
  std::string rules, exceptions, abbreviations, prosody, diphones;  // script paths
};

// What the last successful start asked for, so a server that went away
// can be started again the same way.
struct ServerStartRequest {
  int voice = 0, speed = 0, pitch = 0;
  std::string voice_name;
};

struct ServerSwitchState {
  int type = 5;  // 3 built-in, 4 SAPI 4, 54 SAPI 5.4, any other SAPI 5
  ServerStartRequest started_with;
  BrisaSettings brisa;
  std::unique_ptr<ExternalSpeechServer> external;  // the adapter of the current type
  // Empty: the platform's speech server. Tests put a fake one here.
  SpeechServerOpener open_external;
};

inline constexpr int kBuiltInServer = 3;
inline constexpr int kSapi4Server = 4;
inline constexpr int kSapi5Server = 5;
inline constexpr int kSapi54Server = 54;

// The server a TIPOSAPI value selects, as one of the four numbers above:
// the full build takes every unknown value (and an absent one, 0) as SAPI 5,
// the reduced one as SAPI 4.
int speech_server_family(const BuildVariant& variant, int type);

// type: 3 the built-in synthesiser, 4, 5 and 54 the external-server family.
bool start_speech_server(SpeechRuntime& rt, int voice, int speed, int pitch, std::string_view voice_name,
                         int type);
void stop_speech_server(SpeechRuntime& rt);
void server_speak(SpeechRuntime& rt, std::string_view text);
// strict: the start-up form of the busy test.
bool server_busy(SpeechRuntime& rt, bool strict = false);
void server_cancel(SpeechRuntime& rt);
// An external server that started and has since gone away.
bool server_lost(SpeechRuntime& rt);
// Starts the server of the current type again as it was last started.
bool restart_speech_server(SpeechRuntime& rt);

// Reads the BRISATTS keys (once) and builds the five data file paths.
void read_brisa_settings(SpeechRuntime& rt);

}  // namespace cantoria
