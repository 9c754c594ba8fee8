#include "speech/numbers.h"

#include <array>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "platform/file_paths.h"
#include "runtime/runtime.h"
#include "speech/front_end.h"
#include "sound/wav_player.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The recorded voice has one file per word, named without accents.
constexpr std::array<const char*, 10> kUnits = {"zero",  "um",   "dois", "tres", "quatro",
                                                "cinco", "seis", "sete", "oito", "nove"};
constexpr std::array<const char*, 10> kTeens = {"dez",    "onze",      "doze",      "treze",   "quatorze",
                                                "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
constexpr std::array<const char*, 10> kTens = {"",          "",         "vinte",   "trinta",  "quarenta",
                                               "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr std::array<const char*, 10> kHundreds = {
    "",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
    "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

struct GroupName {
  const char* singular;
  const char* plural;
};
// Trillions down to thousands; the units group has no name.
constexpr std::array<GroupName, 4> kGroupNames = {{{"trilhão "_cp, "trilhões "_cp},
                                                   {"bilhão "_cp, "bilhões "_cp},
                                                   {"milhão "_cp, "milhões "_cp},
                                                   {"mil ", "mil "}}};

std::string group_words(int h, int d, int u) {
  if (h == 0 && d == 0 && u == 0) return {};
  if (h == 1 && d == 0 && u == 0) return "cem";
  std::string out;
  if (h != 0) {
    out += kHundreds[h];
    if (d == 0 && u == 0) return out;
    out += " e ";
  }
  if (d == 1) return out + kTeens[u];
  if (d != 0) {
    out += kTens[d];
    if (u == 0) return out;
    out += " e ";
  }
  if (u != 0) out += kUnits[u];
  return out;
}

// The join buffer: one in-memory WAV image with room for 30000 bytes of
// samples, played and emptied whenever the next word would not fit.
constexpr size_t kJoinCapacity = 30000;

struct JoinBuffer {
  std::vector<uint8_t> image = std::vector<uint8_t>(kWavHeaderSize);

  size_t samples() const { return image.size() - kWavHeaderSize; }

  void flush(Runtime& rt) {
    if (samples() == 0) return;
    make_wav_header(image.data(), uint32_t(samples()), 11025, 1, 8);
    play_sound_image_and_wait(rt, image.data(), image.size());
    wait_while_speaking(rt);
    image.resize(kWavHeaderSize);
  }

  void append(Runtime& rt, const uint8_t* data, size_t n) {
    while (n > 0) {
      if (samples() + n > kJoinCapacity) flush(rt);
      // A word longer than the whole buffer is played in buffer-sized parts.
      const size_t part = std::min(n, kJoinCapacity - samples());
      image.insert(image.end(), data, data + part);
      data += part;
      n -= part;
    }
  }
};

std::vector<uint8_t> read_word_samples(Runtime& rt, const std::string& path) {
  std::vector<uint8_t> samples;
  std::FILE* f = open_script_file(rt, path, "rb");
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

void say_number(Runtime& rt, int value, bool feminine) {
  say_recorded_words(rt, recorded_number_words(uint64_t(value < 0 ? 0 : value)), feminine);
}

constexpr std::array<const char*, 7> kWeekdays = {"_Domingo", "_Segunda", "_Terca", "_Quarta",
                                                  "_Quinta",  "_Sexta",   "_Sabado"};
// "_" and the first seven letters of each month's name.
constexpr std::array<const char*, 12> kMonths = {"_Janeiro", "_Feverei", "_Marco",   "_Abril",
                                                 "_Maio",    "_Junho",   "_Julho",   "_Agosto",
                                                 "_Setembr", "_Outubro", "_Novembr", "_Dezembr"};

}  // namespace

std::string recorded_number_words(uint64_t v) {
  if (v == 0) return "zero";
  v %= 1000000000000000ull;  // fifteen digits, as the groups hold
  std::array<int, 5> groups{};
  for (int g = 4; g >= 0; --g) {
    groups[g] = int(v % 1000);
    v /= 1000;
  }
  std::array<std::string, 5> parts;
  for (int g = 0; g < 5; ++g) {
    const int n = groups[g];
    parts[g] = group_words(n / 100, n / 10 % 10, n % 10);
    if (g < 4 && n != 0)
      parts[g] += std::string(" ") + (n == 1 ? kGroupNames[g].singular : kGroupNames[g].plural);
  }
  int last = 4;
  while (parts[last].empty()) --last;
  std::string out;
  for (int g = 0; g < 5; ++g) {
    if (parts[g].empty()) continue;
    if (g == last && !out.empty()) out += "e ";
    out += parts[g];
  }
  if (out.starts_with("um mil") && !out.starts_with("um milh")) out.erase(0, 3);
  return out;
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
  if (name.size() > 8) name.resize(8);
  return name;
}

void say_recorded_words(Runtime& rt, std::string_view words, bool feminine) {
  std::vector<std::string> list = split_words(words);
  if (list.empty()) return;
  std::vector<std::string> files;
  std::string heard;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string file = recorded_word_file(list[i]);
    std::string word = list[i];
    if (feminine && i + 1 == list.size()) {
      if (file == "_um") file = "_uma", word = "uma";
      if (file == "_dois") file = "_duas", word = "duas";
    }
    files.push_back(std::move(file));
    heard += (heard.empty() ? "" : " ") + word;
  }
  transcript_add(rt.transcript, "words", heard);

  JoinBuffer join;
  for (const std::string& file : files) {
    const std::vector<uint8_t> samples = read_word_samples(rt, rt.speech.diphone_letters_dir + file + ".wav");
    join.append(rt, samples.data(), samples.size());
  }
  join.flush(rt);
}

void say_time(Runtime& rt, int hours, int minutes) {
  say_number(rt, hours, true);
  play_message(rt, hours < 2 ? "_hora" : "_horas");
  if (minutes == 0) return;
  say_number(rt, minutes, false);
  play_message(rt, minutes < 2 ? "_minuto" : "_minutos");
}

void say_current_time(Runtime& rt) {
  const TimeParts t = get_time_parts(rt);
  say_time(rt, t.hour, t.minute);
}

int day_of_week(int day, int month, int year) {
  // Sakamoto's method.
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) return 0;
  if (month < 3) year -= 1;
  const int w = (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
  return w < 0 ? w + 7 : w;
}

void say_date(Runtime& rt, int day, int month, int year) {
  play_message(rt, kWeekdays[size_t(day_of_week(day, month, year))]);
  if (day == 1) {
    play_message(rt, "_primeir");
  } else {
    say_number(rt, day, false);
  }
  play_message(rt, "_de");
  if (month >= 1 && month <= 12) play_message(rt, kMonths[size_t(month - 1)]);
  play_message(rt, "_de");
  if (year >= 2000) {
    say_number(rt, 2000, false);
    if (year > 2000) play_message(rt, "_e");
  }
  if (year % 100 != 0) say_number(rt, year % 100, false);
}

void say_current_date(Runtime& rt) {
  const DateParts d = get_date_parts(rt);
  say_date(rt, d.day, d.month, d.year);
}

}  // namespace cantoria
