// The synthesiser as the speech-server switch drives it: start with the
// voice and the five data files, speak a text, tell whether it still
// sounds, cancel, stop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cantoria {

struct BrisaRuntime;

// Paths are script paths (Windows style is accepted); empty ones take the
// default names. The database is a name or a path.
bool synth_start(BrisaRuntime& rt, std::string_view database, std::string_view rules_path,
                 std::string_view exceptions_path, std::string_view diphones_path, std::string_view prosody_path,
                 std::string_view abbreviations_path);
// Loads the five data files alone (no voice): what the start does after
// MBROLA is up, and all that the front-end needs.
bool synth_load_data(BrisaRuntime& rt, std::string_view rules_path, std::string_view exceptions_path,
                     std::string_view diphones_path, std::string_view prosody_path,
                     std::string_view abbreviations_path);
// The synthesiser's tuning from the configured speed and pitch.
double brisa_duration_factor(int speed);
double brisa_pitch_factor(int pitch);
void synth_set_factors(BrisaRuntime& rt, double pitch_factor, double duration_factor);
// Synthesises the text and hands its audio to the WAV player; false when
// MBROLA reported an error for any line.
bool synth_speak(BrisaRuntime& rt, std::string_view text);
bool synth_busy(BrisaRuntime& rt);
void synth_cancel(BrisaRuntime& rt);
void synth_stop(BrisaRuntime& rt);

// The front-end alone: the MBROLA lines of a text, in the pieces it is
// synthesised in (a piece ends where its audio can be handed over).
std::vector<std::vector<std::string>> synth_phone_lines(BrisaRuntime& rt, std::string_view text);
// The phone lines of each word (comment lines and transcription), before
// prosody: what `brisa --phones` prints.
std::vector<std::string> synth_transcription(BrisaRuntime& rt, std::string_view text);

// The MBROLA file of a voice name: the name itself when it is a file, else
// the voice's place in the system's MBROLA folder.
std::string resolve_mbrola_database(BrisaRuntime& rt, std::string_view name);

}  // namespace cantoria
