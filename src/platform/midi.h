// MIDI output: short messages (status byte in the low byte, then the data
// bytes, as Windows packs them) to a synthesiser. Chosen like the audio
// drivers: CANTORIA_MIDI names one ("fluidsynth", "null"), else the table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cantoria::platform {

// Result codes as the rest of the program reports them: 0 done.
inline constexpr int kMidiOk = 0;
inline constexpr int kMidiError = 1;           // the synthesiser refused it
inline constexpr int kMidiNoDevice = 2;        // nothing to send to
inline constexpr int kMidiInvalidMessage = 3;  // not a message we know

class MidiOut {
 public:
  virtual ~MidiOut() = default;
  virtual int send(uint32_t message) = 0;
};

struct MidiOptions {
  // No sound device (a headless run): the null output, unless CANTORIA_MIDI
  // names another.
  bool headless = false;
  std::string soundfont;    // empty: the system's General MIDI soundfont
  std::string render_file;  // not empty: a WAV file instead of the sound device
};

struct MidiDriverDescriptor {
  const char* name;
  std::unique_ptr<MidiOut> (*open)(const MidiOptions& options, std::string& error);
};

extern const MidiDriverDescriptor kFluidSynthMidiDriver;
extern const MidiDriverDescriptor kNullMidiDriver;
#ifdef _WIN32
extern const MidiDriverDescriptor kWinMidiDriver;
#endif

// The first driver of `names` (else CANTORIA_MIDI, else the table) that
// opens; null with the reasons when none does.
std::unique_ptr<MidiOut> open_midi_output(const MidiOptions& options, std::string& error,
                                          std::vector<std::string> names = {});

// Keeps every message in `log` and answers `result` to each: for tests.
std::unique_ptr<MidiOut> make_recording_midi_output(std::shared_ptr<std::vector<uint32_t>> log,
                                                    int result = kMidiOk);

}  // namespace cantoria::platform
