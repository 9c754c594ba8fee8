// The speech-server switch: the built-in synthesiser or an external voice.
#pragma once

#include <string_view>

namespace cantoria {

struct Runtime;

struct ServerSwitchState {};

// type: 3 the built-in synthesiser, 4, 5 and 54 the external-server family.
bool start_speech_server(Runtime& rt, int voice, int speed, int pitch, std::string_view voice_name, int type);
void stop_speech_server(Runtime& rt);
void server_speak(Runtime& rt, std::string_view text);
// strict: the start-up form of the busy test.
bool server_busy(Runtime& rt, bool strict = false);
void server_cancel(Runtime& rt);

}  // namespace cantoria
