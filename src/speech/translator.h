// Text translator and diphone voice: the recorded voice that speaks words
// when no speech server is active.
#pragma once

#include <string>
#include <string_view>

namespace cantoria {

struct Runtime;

struct TranslatorState {};

inline constexpr const char* kDiphoneVoiceName = "DIFONES2";

// 0 on success, 1 when the letters or diphone folder or the voice's index and
// data files cannot be used, 2 when a rule file cannot be loaded.
int load_diphone_voice(Runtime& rt, int speed);
void release_diphone_voice(Runtime& rt);
// A run of word characters to its phonetic transcription.
std::string translate_to_phonetic(Runtime& rt, std::string_view text);
// Plays a transcription with the diphone voice; returns when the last
// buffer has been played (a key cuts it short).
void speak_phonetic(Runtime& rt, std::string_view transcription, bool no_pause);

}  // namespace cantoria
