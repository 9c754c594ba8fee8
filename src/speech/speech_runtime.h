// State of the speech output, and the part of the runtime the speech layer
// sees: the synthesiser below it, the front-end, the recorded voice and the
// speech-server switch.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "brisa/brisa.h"
#include "speech/server_switch.h"
#include "speech/translator.h"

namespace cantoria {

struct SpeechState {
  bool server_active = false;
  int server_type = 5;         // 3 built-in synthesiser, 4, 54, else SAPI 5
  bool server_pending = true;  // a text went to the server and was not waited for
  bool abort = false;          // set by stop_speech; ends the recorded path of speak
  // The server went away during the run: the recorded voice speaks until
  // this time (console clock, ms), when the server is tried again. 0: not
  // lost.
  uint64_t server_retry_at_ms = 0;

  std::string message_dir;          // ends in '\'; names without "_"
  std::string letters_dir;          // ends in '\'; names with "_"
  std::string diphone_letters_dir;  // ends in '\'; character sounds, dial tones, number words

  // 64 random values in 128..187, then 192 of silence; made once at start.
  std::array<uint8_t, 256> click{};
  bool click_made = false;

};

struct SpeechRuntime : BrisaRuntime {
  using BrisaRuntime::BrisaRuntime;
  SpeechState speech;
  TranslatorState translator;
  ServerSwitchState server;
};

}  // namespace cantoria
