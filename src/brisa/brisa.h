// The Brisa synthesiser: Brazilian Portuguese text to MBROLA phone lines
// through our own rules, and the audio of the MBROLA br4 voice to the WAV
// player.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "brisa/letter_to_sound.h"
#include "brisa/mbrola.h"
#include "brisa/normaliser.h"
#include "brisa/prosody.h"
#include "sound/sound_runtime.h"

namespace cantoria {

struct BrisaState {
  mbrola::State mbrola;
  brisa::RuleSet rules;
  brisa::ExceptionList exceptions;
  brisa::Abbreviations abbreviations;
  brisa::ProsodyTables prosody;
  brisa::DiphoneList diphones;
  brisa::PhoneLineState phone_state;  // kept from one text to the next
  double duration_factor = 1.0;
  double pitch_factor = 1.0;
  bool started = false;

  // Where finished WAV images go; empty means the WAV player. The command
  // line tool and the tests put their own here.
  std::function<bool(const uint8_t* image, size_t size)> play_image;
  // How the prosody loader's messages are shown; empty means a console line
  // (the speech layer makes it a spoken one).
  std::function<void(std::string_view message)> show_message;
};

// The part of the runtime the synthesiser sees: the sound layer and Brisa.
struct BrisaRuntime : SoundRuntime {
  using SoundRuntime::SoundRuntime;
  BrisaState brisa;
};

}  // namespace cantoria
