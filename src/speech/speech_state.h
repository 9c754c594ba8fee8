// Speech front-end, WAV player and recorded numbers.
#pragma once

namespace cantoria {

struct SpeechState {};

}  // namespace cantoria
