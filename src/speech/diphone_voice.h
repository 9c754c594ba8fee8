// The sound half of the diphone voice: a phonetic transcription to samples.
//
// Units are cut from one sample file (raw unsigned 8-bit mono, 11025 Hz)
// through a sorted index of 15-byte records: a length-prefixed name of up
// to 8 upper-case characters, the unit length in samples (16-bit) and its
// byte offset (32-bit), little-endian. Units with a name starting with "_"
// are the recorded sounds of single characters (the letters folder).
//
// Samples are gathered in one 64 000-byte WAV image so that a word plays
// as one sound; a full image is handed to the flush callback, which plays
// it and returns when it has been played (or a key cut it short).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cantoria::diphone {

inline constexpr size_t kIndexRecordSize = 15;
inline constexpr size_t kMaxUnitName = 8;
inline constexpr size_t kSoundBufferSize = 64000;
inline constexpr size_t kImageHeaderSize = 44;
inline constexpr uint32_t kSampleRate = 11025;

struct IndexRecord {
  std::string name;  // upper case
  uint16_t length = 0;
  uint32_t offset = 0;
};

// Parses a whole index file. Trailing bytes that do not make a whole record
// are ignored; names longer than 8 are cut; records are sorted when the file
// was not.
std::vector<IndexRecord> parse_index(const uint8_t* data, size_t size);
const IndexRecord* find_unit(const std::vector<IndexRecord>& index, std::string_view upper_name);

// Where units' samples come from. The file-backed form reads only the
// bytes a unit needs; tests may hand samples in memory.
struct UnitSource {
  std::vector<IndexRecord> index;
  std::FILE* samples_file = nullptr;  // owned by the caller
  std::vector<uint8_t> samples;       // used when samples_file is null
  // Reads `count` samples at `offset`; returns how many it could read.
  size_t read(uint32_t offset, size_t count, uint8_t* out) const;
};

// Samples of a letter file: "RIFF", a "fmt " chunk of 8-bit mono PCM,
// chunks walked to "data"; at most 64 000 bytes. Empty when the file is not
// such a WAV.
std::vector<uint8_t> wav_file_samples(const uint8_t* data, size_t size);

struct Timing {
  int unit_cut = 0;       // samples cut from unstressed units
  int unit_min_kept = 0;  // never cut below this
  int word_gap = 0;       // silence between words, samples
};

struct AssemblyHooks {
  // Plays a finished WAV image and returns when it has been played.
  std::function<void(const std::vector<uint8_t>& image)> play;
  // The samples of the letter unit "_" + code (empty when there is none).
  std::function<std::vector<uint8_t>(std::string_view unit)> letter_samples;
  // Told of every unit name the index did not hold (diagnostics, tests).
  std::function<void(std::string_view unit)> missing;
};

// The melody of a run of words, from the punctuation that ends it: a
// statement falls at its end, a question rises, a clause that goes on
// rises a little. Flat leaves every unit at the pitch it was recorded at.
enum class Intonation { Flat, Statement, Question, Continuation };

// Assembles and plays a transcription. Pauses for "_," "_." "_:" "_;"
// unless no_pause. The pitch of each word follows the run's intonation:
// its samples are played a little faster (higher) or slower (lower), a
// gentle declination over the run and the movement on its last word.
void speak_transcription(const UnitSource& source, const Timing& timing, const AssemblyHooks& hooks,
                         std::string_view transcription, bool no_pause, Intonation tune = Intonation::Flat);

// The pitch ratio (1 = as recorded) at `position` (0 to 1) of word `word`
// of `words` in a run with that intonation.
double pitch_ratio(Intonation tune, int word, int words, double position);

}  // namespace cantoria::diphone
