/*
 * The diphone voice is loaded here, and phonetic transcriptions are spoken with it.
 * load_diphone_voice first releases any earlier voice, then finds the letters and diphone folders,
 * reads the unit index, opens the samples file and parses the rules and exceptions. It returns 1
 * for a missing folder or unit file and 2 for an unreadable rule or exception file.
 * translate_to_phonetic uses the loaded rules. speak_phonetic stays silent until loaded is set,
 * and assembles sound through hooks that play each image and read letter sounds.
 */
#include "speech/translator.h"

#include <cstdio>
#include <vector>

#include "config/config.h"
#include "config/script_files.h"
#include "platform/file_paths.h"
#include "speech/front_end.h"
#include "speech/speech_runtime.h"
#include "text/folder_name.h"

namespace cantoria {
namespace {

// The voice's folders are read from the configuration file as they stand;
// a value written with the "@\" shorthands (as the shipped file does, to
// point into the program's own folder) is expanded.
std::string voice_folder_setting(SpeechRuntime& rt, std::string_view key) {
  std::string value = read_config_raw(rt.config, "TRADUTOR", key, kConfigShortValue);
  if (value.find('@') != std::string::npos) {
    // Only a value with '@' is read again expanded, cut to the same short length as the raw read.
    value = read_config_value(rt.config, "TRADUTOR", key).substr(0, kConfigShortValue);
  }
  return value;
}

bool read_whole_file(SpeechRuntime& rt, const std::string& windows_path, std::vector<uint8_t>& out) {
  std::FILE* f = open_script_file(rt.config, windows_path, "rb");
  if (!f) return false;
  out.clear();
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string_view as_text(const std::vector<uint8_t>& bytes) {
  // The view points into the vector, so it is only good while that vector is unchanged.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

int load_diphone_voice(SpeechRuntime& rt, int /*speed*/) {
  // Resets the state first. loaded is set only on the last step, so every early return leaves
  // speak_phonetic silent.
  release_diphone_voice(rt);
  TranslatorState& t = rt.translator;

  const std::string letters = voice_folder_setting(rt, "DIRLETRAS");
  if (letters.empty() || !script_dir_exists(rt.config, letters)) return 1;
  t.letters_dir = text::with_backslash(letters);
  // The front-end's number words and character sounds share this folder.
  rt.speech.diphone_letters_dir = t.letters_dir;

  std::string diphones = voice_folder_setting(rt, "DIRDIFONES");
  if (diphones.empty()) diphones = kDefaultDiphoneDir;
  if (!script_dir_exists(rt.config, diphones)) return 1;
  t.diphone_dir = text::with_backslash(diphones);

  std::vector<uint8_t> bytes;
  if (!read_whole_file(rt, t.diphone_dir + kDiphoneVoiceName + ".IND", bytes)) return 1;
  t.units.index = diphone::parse_index(bytes.data(), bytes.size());
  // This file stays open while the voice is loaded, and release_diphone_voice closes it.
  t.units.samples_file = open_script_file(rt.config, t.diphone_dir + kDiphoneVoiceName + ".DIF", "rb");
  if (!t.units.samples_file) return 1;

  if (!read_whole_file(rt, t.diphone_dir + kRuleFileName, bytes)) return 2;
  t.rules_report = translator::parse_rules(as_text(bytes), t.rules, rt.config.variant.rule_file_comments);
  if (!read_whole_file(rt, t.diphone_dir + kExceptionFileName, bytes)) return 2;
  t.exceptions_report = translator::parse_exceptions(as_text(bytes), t.rules);

  t.loaded = true;
  return 0;
}

void release_diphone_voice(SpeechRuntime& rt) {
  TranslatorState& t = rt.translator;
  if (t.units.samples_file) std::fclose(t.units.samples_file);
  // The reset follows the close so the old file pointer is not kept.
  t = TranslatorState{};
}

std::string translate_to_phonetic(SpeechRuntime& rt, std::string_view text) {
  return translator::translate(rt.translator.rules, text);
}

void speak_phonetic(SpeechRuntime& rt, std::string_view transcription, bool no_pause,
                    diphone::Intonation tune) {
  TranslatorState& t = rt.translator;
  if (!t.loaded) return;
  const SpeedSettings& speed = rt.config.speed;
  const diphone::Timing timing{speed.unit_cut, speed.unit_min_kept, speed.word_gap};
  diphone::AssemblyHooks hooks;
  hooks.play = [&rt](const std::vector<uint8_t>& image) {
    play_sound_image_and_wait(rt, image.data(), image.size());
  };
  hooks.letter_samples = [&rt, &t](std::string_view unit) {
    std::vector<uint8_t> bytes;
    // A missing letter file gives no samples for that unit.
    if (!read_whole_file(rt, t.letters_dir + std::string(unit) + ".wav", bytes)) return bytes;
    return diphone::wav_file_samples(bytes.data(), bytes.size());
  };
  diphone::speak_transcription(t.units, timing, hooks, transcription, no_pause, tune);
}

}  // namespace cantoria
