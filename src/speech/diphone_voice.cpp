/*
 * Turns a phonetic transcription into 8-bit mono samples cut from recorded units, and hands them
 * out as WAV images. speak_transcription first counts the bracketed words of each stretch between
 * pause marks, then cuts the text into tokens. Assembler::split breaks a token into groups,
 * play_group turns a group into unit names, and play_unit looks each name up with find_unit in a
 * sorted index such as parse_index builds; it reads the samples with UnitSource::read or falls
 * back to shorter units. append gathers samples in one image, which flush heads with a WAV header
 * and passes to hooks.play when it fills and at the end. tune_word resamples each finished
 * bracketed word in place by pitch_ratio.
 */
#include "speech/diphone_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/wav_format.h"
#include "sound/wav_player.h"
#include "text/cp1252.h"

namespace cantoria::diphone {
namespace {

// The sound buffer's header is the one make_wav_header writes.
static_assert(kImageHeaderSize == kWavHeaderSize);

// Little-endian: bytes 01 02 00 00 give 0x0201, that is 513. The caller must have four readable
// bytes at p.
uint32_t read_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t read_le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each of the four bytes goes through to_upper_1252 before it is compared, so the id must be given
// in upper case; "fmt " in a file then matches "FMT ".
bool same_id(const uint8_t* p, const char* id) {
  for (int i = 0; i < 4; ++i) {
    if (text::to_upper_1252(static_cast<char>(p[i])) != id[i]) return false;
  }
  return true;
}

constexpr int kMaxToken = 40;
constexpr int kMaxGroup = 12;
// In the tokenizer a "/" is dropped and the token goes on, unless the token already holds at least
// this many characters.
constexpr int kJoinedTokenLength = 9;  // a "/" ends a token that holds this many
// silence() appends whole blocks of this size, so a request is rounded down: 4050 samples give
// 4000.
constexpr int kSilenceBlock = 100;
// The midpoint of unsigned 8-bit samples, heard as silence; the image starts out filled with it.
constexpr uint8_t kSilence = 128;
constexpr int kNoiseSamples = 300;
// Bounds the recursion of play_unit's fallbacks.
constexpr int kMaxFallbackDepth = 16;

// A unit name ending in one of these is retried in play_unit as its consonant part and "$" plus
// this last letter.
bool is_unit_vowel(char c) {
  return std::string_view("AEIOUaeiouwy").find(c) != std::string_view::npos;
}
// An upper-case vowel in a group marks that group as stressed.
bool is_upper_vowel(char c) {
  return std::string_view("AEIOU").find(c) != std::string_view::npos;
}
bool is_split_consonant(char c) {
  return std::string_view("bcdfgjklmnpqrstvxz").find(c) != std::string_view::npos;
}
bool is_token_vowel(char c) {
  return std::string_view("aeiouwyAEIOUWY").find(c) != std::string_view::npos;
}

// The shared state of one transcription. stress is 1 at each "[", 2 from an upper-case vowel on,
// and 0 after a stressed group; play_indexed shortens units only while it is below 2.
struct Assembler {
  const UnitSource& source;
  const Timing& timing;
  const AssemblyHooks& hooks;
  std::vector<uint8_t> image = std::vector<uint8_t>(kSoundBufferSize, kSilence);
  size_t pos = kImageHeaderSize;
  int stress = 1;
  uint32_t noise_seed = 0x2545F491u;
  // A real word start is never below the 44-byte header, so 0 is free to mean none.
  size_t word_start = 0;  // where the current word's samples begin; 0 when none

  // Plays the samples of the word just assembled again at a varying rate,
  // which moves its pitch (and its length with it, as a falling end is also
  // a slower one).
  void tune_word(Intonation tune, int word, int words) {
    // Nothing is tuned for a flat tune, for no recorded start (a pause or a flush cleared it) or
    // for an empty word.
    if (tune == Intonation::Flat || word_start == 0 || word_start >= pos) return;
    // The word is copied out because append will write the result over the same bytes.
    const std::vector<uint8_t> in(image.begin() + static_cast<long>(word_start),
                                  image.begin() + static_cast<long>(pos));
    const double n = static_cast<double>(in.size());
    std::vector<uint8_t> out;
    // Room for ratios down to about 0.8; a falling statement ends near 0.84, which gives about
    // 1.19 times the input.
    out.reserve(in.size() * 5 / 4 + 1);
    // Each output sample interpolates linearly between two neighbours, and t steps by the ratio; a
    // ratio of 1.06 over 1000 samples gives about 943, which is shorter and higher. Stopping at t
    // + 1 < n keeps in[i + 1] in range.
    for (double t = 0; t + 1 < n;) {
      const size_t i = static_cast<size_t>(t);
      const double frac = t - static_cast<double>(i);
      const double v = (1 - frac) * in[i] + frac * in[i + 1];
      out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
      t += pitch_ratio(tune, word, words, t / n);
    }
    // Rewinds to the word's start so the resampled samples replace the original ones.
    pos = word_start;
    word_start = 0;
    append(out.data(), out.size());
  }

  void flush() {
    // After the flush the word's first samples are gone from the image, so tune_word must not
    // reach back for them.
    word_start = 0;  // a word cut by a full buffer keeps its recorded pitch
    if (pos <= kImageHeaderSize) return;
    const uint32_t data = static_cast<uint32_t>(pos - kImageHeaderSize);
    // The header is written into the first 44 bytes with the data size, as 11025 Hz, mono, 8-bit.
    make_wav_header(image.data(), data, kSampleRate, 1, 8);
    if (hooks.play) hooks.play(std::vector<uint8_t>(image.begin(), image.begin() + pos));
    pos = kImageHeaderSize;
  }

  // Room is made before an append that would reach the end of the buffer;
  // what cannot fit even in an empty buffer goes in pieces.
  void append(const uint8_t* data, size_t n) {
    while (n > 0) {
      // The last byte of the buffer is never written, since room stops one short: at pos 63990 a
      // 20-sample append flushes first, then copies the 20 from pos 44.
      if (pos + n >= kSoundBufferSize) flush();
      const size_t room = kSoundBufferSize - 1 - pos;
      const size_t take = std::min(n, room);
      std::memcpy(image.data() + pos, data, take);
      pos += take;
      data += take;
      n -= take;
    }
  }

  void silence(int samples) {
    static constexpr uint8_t block[kSilenceBlock] = {
#define S10 kSilence, kSilence, kSilence, kSilence, kSilence, kSilence, kSilence, kSilence, kSilence, kSilence
        S10, S10, S10, S10, S10, S10,
        S10, S10, S10, S10
#undef S10
    };
    // Any remainder below one block is dropped.
    for (int i = 0; i < samples / kSilenceBlock; ++i) append(block, kSilenceBlock);
  }

  void noise() {
    uint8_t samples[kNoiseSamples];
    for (uint8_t& s : samples) {
      // A linear congruential step; the seed lives in the Assembler, so each noise burst differs
      // from the last.
      noise_seed = noise_seed * 1103515245u + 12345u;
      // Values stay between 88 and 167, around the silent midpoint.
      s = static_cast<uint8_t>(88 + (noise_seed >> 16) % 80);
    }
    append(samples, kNoiseSamples);
  }

  // Returns false only when the upper-cased name has no index record; a short read still counts as
  // played.
  bool play_indexed(std::string_view unit, int s, double x) {
    const std::string name = text::upper_high_range(unit);
    const IndexRecord* rec = find_unit(source.index, name);
    if (!rec) return false;
    int length = rec->length;
    // Unstressed units of more than two characters lose unit_cut samples, but never below the
    // smaller of the record's length and unit_min_kept. With a cut of 300 and a minimum of 800,
    // 1200 becomes 900, 1000 becomes 800 and 600 stays 600.
    if (s < 2 && unit.size() > 2) {
      length = std::max(length - timing.unit_cut, std::min<int>(rec->length, timing.unit_min_kept));
    }
    // x scales the length; a product that rounds to zero reads nothing.
    const long wanted = std::lround(length * x);
    if (wanted > 0) {
      std::vector<uint8_t> samples(static_cast<size_t>(wanted));
      const size_t got = source.read(rec->offset, samples.size(), samples.data());
      append(samples.data(), got);
    }
    return true;
  }

  void play_unit(std::string_view unit, int s, double x, int depth = 0) {
    if (unit.empty() || depth > kMaxFallbackDepth) return;
    // Names starting with "_" are letter sounds taken from the hook and never looked up in the
    // index.
    if (unit[0] == '_') {
      // A missing letter sound is silence, never noise.
      if (hooks.letter_samples) {
        const std::vector<uint8_t> samples = hooks.letter_samples(unit);
        append(samples.data(), samples.size());
      }
      return;
    }
    if (play_indexed(unit, s, x)) return;
    if (hooks.missing) hooks.missing(unit);
    // A missing unit of up to two characters, such as "$b", becomes 300 samples of noise.
    if (unit.size() <= 2) return noise();
    const char last = unit.back();
    const std::string_view u = unit;
    // For example, a missing "$ba" is played as "$b" at 0.9 of its length, followed by "$a".
    if (is_unit_vowel(last)) {
      play_unit(u.substr(0, u.size() - 1), s, 0.9 * x, depth + 1);
      play_unit(std::string("$") + last, s, x, depth + 1);
    } else if (u.size() > 6 && u.ends_with("CIRC")) {
      play_unit(u.substr(0, u.size() - 5), s, 0.9 * x, depth + 1);
      play_unit(std::string("$") + std::string(u.substr(u.size() - 5)), s, x, depth + 1);
    } else if (u.ends_with("TIL")) {
      const std::string_view v = u.substr(0, u.size() - 3);
      if (!v.empty() && (v.back() == 'I' || v.back() == 'U')) {
        play_unit(v, s, 0.9 * x, depth + 1);
      } else {
        play_unit(std::string(v) + "CIRC", 2, 0.9 * x, depth + 1);
      }
      play_unit("$nn", 1, 0.9, depth + 1);
    }
  }

  void play_group(std::string_view group, double x) {
    group = group.substr(0, kMaxGroup);
    if (group.empty()) return;
    if (group[0] == '_') {
      if (group.size() < 2) return;
      // A letter group names its unit by the code of its second character: "_a" plays "_97".
      play_unit("_" + std::to_string(static_cast<uint8_t>(group[1])), stress, x);
      return;
    }
    std::string name = "$";
    bool stressed = false;
    for (const char c : group) {
      // Units already played earlier in the group keep the stress they had.
      if (is_upper_vowel(c)) {
        stress = 2;
        stressed = true;
      }
      // A "^" or "~" ends the unit gathered so far with a CIRC or TIL suffix and starts a new one.
      if (c == '^' || c == '~') {
        play_unit(name + (c == '^' ? "CIRC" : "TIL"), stress, x);
        name = "$";
      } else {
        name += c;
      }
    }
    if (name != "$") play_unit(name, stress, x);
    // Groups after a stressed one in the same word get stress 0, so their units are cut.
    if (stressed) stress = 0;
  }

  void split(std::string_view t, double x) {
    t = t.substr(0, kMaxToken);
    const size_t n = t.size();
    if (n == 0) return;
    if (n == 1) return play_group(t, x);
    if (n > 2) {
      // "tra" plays "t" on its own at full length, then goes on with "ra"; the listed digraphs
      // stay together.
      if (is_split_consonant(t[0]) && is_split_consonant(t[1]) && !t.starts_with("dj") &&
          !t.starts_with("nh") && !t.starts_with("rr") && !t.starts_with("ks") && !t.starts_with("tch")) {
        play_group(t.substr(0, 1), 1.0);
        return split(t.substr(1), x);
      }
      if (t.ends_with("rr")) {
        split(t.substr(0, n - 2), x);
        return play_group("rr", x);
      }
      // Final consonants come off one at a time: "kasp" becomes "kas" and "p", then "ka" and "s".
      if (is_split_consonant(t.back())) {
        split(t.substr(0, n - 1), x);
        return split(t.substr(n - 1), x);
      }
    }
    const char last = t.back();
    // The vowel is heard twice: "kaw" plays "ka" at 0.6, then the group "aw".
    if ((last == 'w' || last == 'y') && n > 2 && is_token_vowel(t[n - 2])) {
      split(t.substr(0, n - 1), 0.6);
      return play_group(t.substr(n - 2), x);
    }
    // "ka^w" plays "ka" at 0.6, then the group "aw^", which becomes "$awCIRC". With "~", the part
    // before gets "^" added, and the group becomes "$awTIL".
    if ((last == 'w' || last == 'y') && n >= 3 && (t[n - 2] == '^' || t[n - 2] == '~')) {
      const char mark = t[n - 2];
      if (n > 3) {
        std::string before(t.substr(0, n - 2));
        if (mark == '~') before += '^';
        split(before, 0.6);
      }
      const char group[3] = {t[n - 3], last, mark};
      return play_group(std::string_view(group, 3), x);
    }
    // Longer tokens ending in "s" were already split above, so only two-character tokens such as
    // "as" get here.
    if (last == 's' && t != "_s") {
      split(t.substr(0, n - 1), 0.7);
      return play_group("s", x);
    }
    play_group(t, x);
  }
};

}  // namespace

std::vector<IndexRecord> parse_index(const uint8_t* data, size_t size) {
  std::vector<IndexRecord> index;
  const size_t count = size / kIndexRecordSize;
  index.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Each record is a length byte at 0, the name at 1 to 8, the 16-bit length at 9 and the 32-bit
    // offset at 11.
    const uint8_t* r = data + i * kIndexRecordSize;
    IndexRecord rec;
    const size_t len = std::min<size_t>(r[0], kMaxUnitName);
    rec.name.assign(reinterpret_cast<const char*>(r + 1), len);
    rec.length = read_le16(r + 9);
    rec.offset = read_le32(r + 11);
    index.push_back(std::move(rec));
  }
  auto by_name = [](const IndexRecord& a, const IndexRecord& b) { return a.name < b.name; };
  // A stable sort keeps records with the same name in file order, so find_unit returns the first
  // of them.
  if (!std::is_sorted(index.begin(), index.end(), by_name))
    std::stable_sort(index.begin(), index.end(), by_name);
  return index;
}

const IndexRecord* find_unit(const std::vector<IndexRecord>& index, std::string_view upper_name) {
  // A binary search, so the index must be sorted by name. The key must match the stored case
  // exactly.
  auto it = std::lower_bound(index.begin(), index.end(), upper_name,
                             [](const IndexRecord& r, std::string_view k) { return r.name < k; });
  return (it != index.end() && it->name == upper_name) ? &*it : nullptr;
}

size_t UnitSource::read(uint32_t offset, size_t count, uint8_t* out) const {
  if (samples_file) {
    // Every read seeks first; a failed seek reads nothing, and near the end of the file fread may
    // return fewer bytes.
    if (std::fseek(samples_file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, count, samples_file);
  }
  if (offset >= samples.size()) return 0;
  // In memory the read is clipped at the end of the samples.
  const size_t got = std::min(count, samples.size() - offset);
  std::memcpy(out, samples.data() + offset, got);
  return got;
}

std::vector<uint8_t> wav_file_samples(const uint8_t* data, size_t size) {
  if (size < 12 || !same_id(data, "RIFF")) return {};
  // Chunks start after the 12-byte RIFF header; the form type in bytes 8 to 11 is not checked.
  size_t pos = 12;
  bool format_ok = false;
  bool seen_format = false;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    const uint64_t chunk_size = read_le32(chunk + 4);
    const size_t body = pos + 8;
    if (same_id(chunk, "FMT ")) {
      seen_format = true;
      if (chunk_size >= 16 && body + 16 <= size) {
        const uint16_t format = read_le16(data + body);
        const uint16_t channels = read_le16(data + body + 2);
        const uint16_t bits = read_le16(data + body + 14);
        // Format 1 (PCM) at offset 0, channels at 2, bits per sample at 14.
        format_ok = format == 1 && channels == 1 && bits == 8;
      }
    } else if (same_id(chunk, "DATA")) {
      // A data chunk before an accepted fmt chunk gives no samples.
      if (!seen_format || !format_ok) return {};
      const size_t available = size - body;
      const size_t take = static_cast<size_t>(std::min<uint64_t>({chunk_size, available, kSoundBufferSize}));
      return std::vector<uint8_t>(data + body, data + body + take);
    }
    // Chunks are padded to an even size.
    const uint64_t next = body + chunk_size + (chunk_size & 1);
    // Sizes are added in 64 bits, so a huge chunk size is reported as past the end and stops the
    // walk.
    if (next > size) return {};
    pos = static_cast<size_t>(next);
  }
  return {};
}

double pitch_ratio(Intonation tune, int word, int words, double position) {
  if (tune == Intonation::Flat || words <= 0) return 1.0;
  position = std::clamp(position, 0.0, 1.0);
  const bool last = word >= words - 1;
  // A gentle declination from the first word to the last.
  const double along = words > 1 ? static_cast<double>(std::min(word, words - 1)) / (words - 1) : 0.0;
  const double level = 1.06 - 0.06 * along;
  if (!last) return level;
  switch (tune) {
    case Intonation::Statement:
      return level - 0.16 * position;  // falls to about a sixth below
    case Intonation::Question:
      // Starts at 0.97 times the level and ends at 1.22 times it on a one-word run, rising fastest
      // at the end.
      return level - 0.03 + 0.25 * position * position;  // rises, most at the very end
    case Intonation::Continuation:
      return level + 0.08 * position;
    case Intonation::Flat:
      break;
  }
  return 1.0;
}

void speak_transcription(const UnitSource& source, const Timing& timing, const AssemblyHooks& hooks,
                         std::string_view text, bool no_pause, Intonation tune) {
  Assembler a{source, timing, hooks};
  // The melody runs over the words between pauses: each stretch is a run of
  // its own, the last one with the run's intonation and the others going on.
  std::vector<int> stretch_words(1, 0);
  // "[a] [b] [_,] [c]" gives words per stretch {2, 1}; a bracket holding only a pause mark, after
  // leading blanks and "/", starts a new stretch.
  for (size_t k = text.find('['); k != std::string_view::npos; k = text.find('[', k + 1)) {
    const size_t close = text.find(']', k);
    std::string_view inside = text.substr(k + 1, close == std::string_view::npos ? close : close - k - 1);
    while (!inside.empty() && (inside.front() == ' ' || inside.front() == '/')) inside.remove_prefix(1);
    if (inside.size() == 2 && inside[0] == '_' &&
        std::string_view(",.:;").find(inside[1]) != std::string_view::npos) {
      stretch_words.push_back(0);
    } else {
      ++stretch_words.back();
    }
  }
  size_t stretch = 0;
  int word = 0;
  auto stretch_tune = [&]() {
    // Only the last stretch gets the caller's tune; the earlier ones go on rising.
    if (tune == Intonation::Flat || stretch + 1 >= stretch_words.size()) return tune;
    return Intonation::Continuation;
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      a.stress = 1;
      ++i;
      a.word_start = a.pos;
    }
    std::string token;
    char ended_by = '\0';
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || c == ']') {
        ended_by = c;
        ++i;
        break;
      }
      if (c == '/') {
        ++i;
        if (static_cast<int>(token.size()) >= kJoinedTokenLength) {
          ended_by = c;
          break;
        }
        continue;
      }
      if (static_cast<int>(token.size()) < kMaxToken) token += c;
      ++i;
      // "_" always takes the next character with it, even a blank or "]".
      if (c == '_' && i < text.size()) {
        if (static_cast<int>(token.size()) < kMaxToken) token += text[i];
        ++i;
      }
    }
    const bool pause_token = token.size() == 2 && token[0] == '_' &&
                             std::string_view(",.:;").find(token[1]) != std::string_view::npos;
    if (pause_token) {
      a.word_start = 0;
      // The stretch moves on only while one follows, and the word count starts again.
      if (stretch + 1 < stretch_words.size()) ++stretch, word = 0;
    }
    if (pause_token && !no_pause) {
      // Lengths in samples at 11025 Hz: 8000 is about 0.73 s. With no_pause the token goes to
      // split instead, and "_," plays the letter unit "_44".
      static constexpr int kPause[] = {4000, 8000, 8000, 6000};
      a.silence(kPause[std::string_view(",.:;").find(token[1])]);
    } else {
      a.split(token, 1.0);
    }
    // Only words closed by "]" are tuned and counted, matching the count made in the first pass.
    if (ended_by == ']' && !pause_token) {
      a.tune_word(stretch_tune(), word, stretch_words[stretch]);
      ++word;
    }
    // A word gap follows tokens closed by "]" or "/", but not blanks, and never at the end of the
    // text.
    if (ended_by != ' ' && ended_by != '\0' && i < text.size()) a.silence(timing.word_gap);
  }
  // Plays whatever is still in the image.
  a.flush();
}

}  // namespace cantoria::diphone
