// The part of the runtime the sound layer sees: the console core and the
// WAV player.
#pragma once

#include "console/console_runtime.h"
#include "sound/wav_player.h"

namespace cantoria {

struct SoundRuntime : ConsoleRuntime {
  using ConsoleRuntime::ConsoleRuntime;
  WavPlayerState wav;
};

}  // namespace cantoria
