// The table of MIDI drivers, the choice among them, and the null and
// recording outputs.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/midi.h"

namespace cantoria::platform {
namespace {

const MidiDriverDescriptor* const kMidiDrivers[] = {
#ifdef _WIN32
    &kWinMidiDriver,
#endif
#if defined(CANTORIA_HAVE_FLUIDSYNTH)
    &kFluidSynthMidiDriver,
#endif
    &kNullMidiDriver,
};

// Takes every message and plays nothing, as a machine without a
// synthesiser does.
class NullMidiOut final : public MidiOut {
 public:
  int send(uint32_t) override { return kMidiOk; }
};

std::unique_ptr<MidiOut> open_null(const MidiOptions&, std::string&) {
  return std::make_unique<NullMidiOut>();
}

class RecordingMidiOut final : public MidiOut {
 public:
  RecordingMidiOut(std::shared_ptr<std::vector<uint32_t>> log, int result)
      : log_(std::move(log)), result_(result) {}
  int send(uint32_t message) override {
    log_->push_back(message);
    return result_;
  }

 private:
  std::shared_ptr<std::vector<uint32_t>> log_;
  int result_;
};

}  // namespace

const MidiDriverDescriptor kNullMidiDriver = {"null", open_null};

std::unique_ptr<MidiOut> open_midi_output(const MidiOptions& options, std::string& error,
                                          std::vector<std::string> names) {
  if (names.empty()) names = names_from_environment("CANTORIA_MIDI");
  if (names.empty() && options.headless) names = {"null"};
  if (names.empty())
    for (const MidiDriverDescriptor* d : kMidiDrivers) names.push_back(d->name);
  error.clear();
  for (const std::string& name : names) {
    for (const MidiDriverDescriptor* d : kMidiDrivers) {
      if (name != d->name) continue;
      std::string why;
      if (auto out = d->open(options, why)) return out;
      if (!error.empty()) error += "; ";
      error += name + ": " + why;
    }
  }
  if (error.empty()) error = "no MIDI driver of that name";
  return nullptr;
}

std::unique_ptr<MidiOut> make_recording_midi_output(std::shared_ptr<std::vector<uint32_t>> log, int result) {
  return std::make_unique<RecordingMidiOut>(std::move(log), result);
}

}  // namespace cantoria::platform
