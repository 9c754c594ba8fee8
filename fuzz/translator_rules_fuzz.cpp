// Rule files, exception files, unit indexes, letter WAVs and transcriptions
// from outside: none may crash the voice or read past a buffer.
//
// The input is cut at 0xFF bytes into: rule text, exception text, text to
// translate, index bytes, a letter WAV, a transcription.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "speech/diphone_voice.h"
#include "speech/translator_rules.h"

using namespace cantoria;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(6);
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && part + 1 < parts.size()) {
      ++part;
    } else {
      parts[part] += static_cast<char>(data[i]);
    }
  }

  translator::RuleSet rules;
  translator::parse_rules(parts[0], rules);
  translator::parse_exceptions(parts[1], rules);
  const std::string phonetic = translator::translate(rules, parts[2]);

  diphone::UnitSource source;
  const auto* index = reinterpret_cast<const uint8_t*>(parts[3].data());
  source.index = diphone::parse_index(index, parts[3].size());
  source.samples.assign(parts[3].begin(), parts[3].end());
  const auto* letter = reinterpret_cast<const uint8_t*>(parts[4].data());
  const std::vector<uint8_t> letter_samples = diphone::wav_file_samples(letter, parts[4].size());

  diphone::AssemblyHooks hooks;
  size_t heard = 0;
  hooks.play = [&heard](const std::vector<uint8_t>& image) {
    if (image.size() >= diphone::kSoundBufferSize) __builtin_trap();
    heard += image.size();
  };
  hooks.letter_samples = [&](std::string_view) { return letter_samples; };
  const diphone::Timing timing{static_cast<int>(size % 300), static_cast<int>(size % 70),
                               static_cast<int>(size % 1000)};
  diphone::speak_transcription(source, timing, hooks, phonetic, size & 1);
  diphone::speak_transcription(source, timing, hooks, parts[5], size & 2);
  return 0;
}
