// Text translator and diphone voice: the recorded voice that speaks words
// when no speech server is active.
//
// The work is split in two: translator_rules.h turns text into a phonetic
// transcription, diphone_voice.h turns a transcription into sound. This
// header ties both to the runtime: the files of the voice, the speed
// settings and the WAV player.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "speech/diphone_voice.h"
#include "speech/translator_rules.h"

namespace cantoria {

struct SpeechRuntime;

struct TranslatorState {
  bool loaded = false;
  translator::RuleSet rules;
  diphone::UnitSource units;  // units.samples_file is owned here
  std::string letters_dir;    // Windows-style, ends in '\'
  std::string diphone_dir;    // Windows-style, ends in '\'
  translator::LoadReport rules_report, exceptions_report;
};

inline constexpr const char* kDiphoneVoiceName = "DIFONES2";
inline constexpr const char* kDefaultDiphoneDir = "c:\\falaro\\som\\difones";
inline constexpr const char* kRuleFileName = "regras.rgr";
inline constexpr const char* kExceptionFileName = "portug.exc";

// 0 on success, 1 when the letters or diphone folder or the voice's index and
// data files cannot be used, 2 when a rule file cannot be loaded.
int load_diphone_voice(SpeechRuntime& rt, int speed);
void release_diphone_voice(SpeechRuntime& rt);
// A run of word characters to its phonetic transcription.
std::string translate_to_phonetic(SpeechRuntime& rt, std::string_view text);
// Plays a transcription with the diphone voice; returns when the last
// buffer has been played (a key cuts it short). The words follow the
// intonation of the punctuation that ends them.
void speak_phonetic(SpeechRuntime& rt, std::string_view transcription, bool no_pause,
                    diphone::Intonation tune = diphone::Intonation::Statement);

}  // namespace cantoria
