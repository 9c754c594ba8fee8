/*
 * Numbers, times and dates are turned into recorded word files from the letters folder and played
 * joined as one 8-bit mono 11025 Hz sound. say_recorded_words splits the word text, maps each word
 * to its file stem (swapping a last "um"/"dois" for the feminine form when asked), logs the words
 * as heard, then feeds each file's samples into a JoinBuffer. The buffer plays and empties itself
 * whenever the next word would overflow it. Times and dates mix these joined numbers with single
 * play_message calls for the words around them.
 */
#include "speech/numbers.h"

#include <array>
#include <cstdio>
#include <vector>

#include "config/script_files.h"
#include "console/console.h"
#include "config/script_files.h"
#include "platform/file_paths.h"
#include "speech/speech_runtime.h"
#include "sound/wav_format.h"
#include "speech/front_end.h"
#include "text/number_words.h"
#include "sound/wav_player.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The join buffer: one in-memory WAV image with room for 30000 bytes of
// samples, played and emptied whenever the next word would not fit.
constexpr size_t kJoinCapacity = 30000;

// The image is always the header bytes followed by the samples; the header is only filled in at
// flush, once the sample count is known.
struct JoinBuffer {
  std::vector<uint8_t> image = std::vector<uint8_t>(kWavHeaderSize);

  size_t samples() const { return image.size() - kWavHeaderSize; }

  void flush(SpeechRuntime& rt) {
    if (samples() == 0) return;
    // The samples are copied raw from each word file, so this header holds only if every word file
    // is 11025 Hz, mono and 8-bit.
    make_wav_header(image.data(), uint32_t(samples()), 11025, 1, 8);
    play_sound_image_and_wait(rt, image.data(), image.size());
    wait_while_speaking(rt);
    // Back to a bare header, so the buffer can be filled again.
    image.resize(kWavHeaderSize);
  }

  void append(SpeechRuntime& rt, const uint8_t* data, size_t n) {
    while (n > 0) {
      // With 25000 bytes held and an 8000-byte word, the held sound plays first and the word
      // starts a fresh buffer. A 45000-byte word into an empty buffer goes in as 30000 bytes, a
      // flush, then 15000.
      if (samples() + n > kJoinCapacity) flush(rt);
      // A word longer than the whole buffer is played in buffer-sized parts.
      const size_t part = std::min(n, kJoinCapacity - samples());
      image.insert(image.end(), data, data + part);
      data += part;
      n -= part;
    }
  }
};

// A word file is skipped silently when it is missing or no longer than its header: the vector
// comes back empty. Otherwise it is cut to the bytes fread actually returned.
std::vector<uint8_t> read_word_samples(SpeechRuntime& rt, const std::string& path) {
  std::vector<uint8_t> samples;
  std::FILE* f = open_script_file(rt.config, path, "rb");
  if (!f) return samples;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > long(kWavHeaderSize) && std::fseek(f, long(kWavHeaderSize), SEEK_SET) == 0) {
      samples.resize(size_t(size) - kWavHeaderSize);
      samples.resize(std::fread(samples.data(), 1, samples.size(), f));
    }
  }
  std::fclose(f);
  return samples;
}

// Runs of spaces collapse and a trailing space, as in "dois mil ", adds no empty word.
std::vector<std::string> split_words(std::string_view words) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && words[i] == ' ') ++i;
    const size_t start = i;
    while (i < words.size() && words[i] != ' ') ++i;
    if (i > start) out.emplace_back(words.substr(start, i - start));
  }
  return out;
}

void say_number(SpeechRuntime& rt, int value, bool feminine) {
  // Negative values are said as zero.
  say_recorded_words(rt, recorded_number_words(uint64_t(value < 0 ? 0 : value)), feminine);
}

// Indexed by day_of_week, so 0 is Sunday.
constexpr std::array<const char*, 7> kWeekdays = {"_Domingo", "_Segunda", "_Terca", "_Quarta",
                                                  "_Quinta",  "_Sexta",   "_Sabado"};
// "_" and the first seven letters of each month's name.
constexpr std::array<const char*, 12> kMonths = {"_Janeiro", "_Feverei", "_Marco",   "_Abril",
                                                 "_Maio",    "_Junho",   "_Julho",   "_Agosto",
                                                 "_Setembr", "_Outubro", "_Novembr", "_Dezembr"};

}  // namespace

std::string recorded_number_words(uint64_t v) {
  return text::cardinal_words(v, text::NumberSpelling::Recorded);
}

std::string recorded_word_file(std::string_view word) {
  if (word == "dezessete") return "_dezeset";
  std::string name = "_";
  for (char c : word) {
    // ã and õ (Windows-1252 bytes, spelled out so every compiler agrees).
    if (c == '\xE3') c = 'a';
    if (c == '\xF5') c = 'o';
    name += c;
  }
  // "cinquenta" becomes "_cinquenta", which is cut to "_cinquen".
  if (name.size() > 8) name.resize(8);
  return name;
}

void say_recorded_words(SpeechRuntime& rt, std::string_view words, bool feminine) {
  std::vector<std::string> list = split_words(words);
  if (list.empty()) return;
  std::vector<std::string> files;
  std::string heard;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string file = recorded_word_file(list[i]);
    std::string word = list[i];
    // Only the last word changes: 21 is played as "_vinte", "_e", "_uma".
    if (feminine && i + 1 == list.size()) {
      if (file == "_um") file = "_uma", word = "uma";
      if (file == "_dois") file = "_duas", word = "duas";
    }
    files.push_back(std::move(file));
    heard += (heard.empty() ? "" : " ") + word;
  }
  // The transcript gets the words as said, with "uma"/"duas" when swapped.
  transcript_add(rt.transcript, "words", heard);

  JoinBuffer join;
  for (const std::string& file : files) {
    // Number words come from the diphone voice's letters folder, set by load_diphone_voice, not
    // from letters_dir as in play_message.
    const std::vector<uint8_t> samples = read_word_samples(rt, rt.speech.diphone_letters_dir + file + ".wav");
    join.append(rt, samples.data(), samples.size());
  }
  // Plays whatever is left after the last word.
  join.flush(rt);
}

void say_time(SpeechRuntime& rt, int hours, int minutes) {
  // The hour is said in the feminine: 1 is "uma", 2 is "duas".
  say_number(rt, hours, true);
  // 0 and 1 take the singular.
  play_message(rt, hours < 2 ? "_hora" : "_horas");
  if (minutes == 0) return;
  say_number(rt, minutes, false);
  play_message(rt, minutes < 2 ? "_minuto" : "_minutos");
}

void say_current_time(SpeechRuntime& rt) {
  const TimeParts t = get_time_parts(rt);
  say_time(rt, t.hour, t.minute);
}

int day_of_week(int day, int month, int year) {
  // Sakamoto's method.
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) return 0;
  // January and February count as months of the previous year. For 1 January 2024: 2023 + 505 - 20
  // + 5 + 0 + 1 = 2514, and 2514 % 7 = 1, Monday.
  if (month < 3) year -= 1;
  const int w = (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
  // Keeps the result in 0..6 when the sum is negative.
  return w < 0 ? w + 7 : w;
}

void say_date(SpeechRuntime& rt, int day, int month, int year) {
  play_message(rt, kWeekdays[size_t(day_of_week(day, month, year))]);
  if (day == 1) {
    play_message(rt, "_primeir");
  } else {
    say_number(rt, day, false);
  }
  play_message(rt, "_de");
  // A month outside 1..12 says no month word, but both "_de" are still played.
  if (month >= 1 && month <= 12) play_message(rt, kMonths[size_t(month - 1)]);
  play_message(rt, "_de");
  // 2024 is said "dois mil", "e", "vinte e quatro". A year before 2000 is said by its last two
  // digits only.
  if (year >= 2000) {
    say_number(rt, 2000, false);
    if (year > 2000) play_message(rt, "_e");
  }
  if (year % 100 != 0) say_number(rt, year % 100, false);
}

void say_current_date(SpeechRuntime& rt) {
  const DateParts d = get_date_parts(rt);
  say_date(rt, d.day, d.month, d.year);
}

}  // namespace cantoria
