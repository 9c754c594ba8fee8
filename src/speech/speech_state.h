// State of the speech output: the front-end and the WAV player.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sound/wav_player.h"

namespace cantoria {

struct SpeechState {
  bool server_active = false;
  int server_type = 5;         // 3 built-in synthesiser, 4, 54, else SAPI 5
  bool server_pending = true;  // a text went to the server and was not waited for
  bool abort = false;          // set by stop_speech; ends the recorded path of speak

  std::string message_dir;          // ends in '\'; names without "_"
  std::string letters_dir;          // ends in '\'; names with "_"
  std::string diphone_letters_dir;  // ends in '\'; character sounds, dial tones, number words

  // 64 random values in 128..187, then 192 of silence; made once at start.
  std::array<uint8_t, 256> click{};
  bool click_made = false;

  WavPlayerState wav;
};

}  // namespace cantoria
