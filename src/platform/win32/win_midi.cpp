// MIDI through the system's MIDI mapper: the short messages go out as they
// are packed, status in the low byte.
#include <windows.h>
// after windows.h, whose types it uses
#include <mmsystem.h>

#include <memory>

#include "platform/midi.h"

namespace cantoria::platform {
namespace {

class WinMidiOut final : public MidiOut {
 public:
  explicit WinMidiOut(HMIDIOUT device) : device_(device) {}
  ~WinMidiOut() override {
    midiOutReset(device_);
    midiOutClose(device_);
  }
  int send(uint32_t message) override {
    if ((message & 0xFF) < 0x80) return kMidiOk;  // a data byte alone: running status, nothing to do
    switch (midiOutShortMsg(device_, message)) {
      case MMSYSERR_NOERROR:
        return kMidiOk;
      case MIDIERR_BADOPENMODE:
      case MMSYSERR_INVALHANDLE:
        return kMidiNoDevice;
      default:
        return kMidiError;
    }
  }

 private:
  HMIDIOUT device_;
};

std::unique_ptr<MidiOut> open_winmm(const MidiOptions& options, std::string& error) {
  if (!options.render_file.empty()) {
    error = "the MIDI mapper cannot write to a file";
    return nullptr;
  }
  HMIDIOUT device = nullptr;
  if (midiOutOpen(&device, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    error = "no MIDI output device";
    return nullptr;
  }
  return std::make_unique<WinMidiOut>(device);
}

}  // namespace

const MidiDriverDescriptor kWinMidiDriver = {"winmm", open_winmm};

}  // namespace cantoria::platform
