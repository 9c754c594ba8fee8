/*
 * Sends MIDI short messages through the output kept in the automation state. Every send goes
 * through one helper that records the device's answer in midi_result, or the no-device code when
 * no output is open, so callers and later checks see the last outcome. Opening prefers the state's
 * test hook over the platform driver and sends a reset at once; closing drops the output and sets
 * the result back to success.
 */
#include "automation/midi_out.h"

#include <string>

#include "console/console.h"
#include "console/console_runtime.h"

namespace cantoria {
namespace {

// The result is stored before it is returned, so midi_result always reflects the latest message.
int send(AutomationState& st, uint32_t message) {
  st.midi_result = st.midi ? st.midi->send(message) : platform::kMidiNoDevice;
  return st.midi_result;
}

}  // namespace

void midi_open(ConsoleRuntime& rt, AutomationState& st) {
  if (st.open_midi) {
    // The hook's output is used as it comes; an absent one leaves every later send answering no
    // device.
    st.midi = st.open_midi();
  } else {
    platform::MidiOptions options;
    options.headless = std::string_view(rt.platform->name) == "headless";
    std::string error;
    st.midi = platform::open_midi_output(options, error, {});
  }
  st.midi_result = st.midi ? platform::kMidiOk : platform::kMidiNoDevice;
  // Both opening messages go through send, so with no output the result stays no device.
  send(st, kMidiSystemReset);
  send(st, 0x3F);
}

void midi_note(AutomationState& st, int channel, int note, int velocity) {
  // Example: channel 0, note 60, velocity 100 packs as 0x643C90. The send's result is not checked
  // here.
  send(st, midi_note_message(channel, note, velocity));
}

void midi_program_change(ConsoleRuntime& rt, AutomationState& st, int channel, int program) {
  // Only a result other than success writes the error line to the console.
  if (send(st, midi_program_message(channel, program)) != platform::kMidiOk)
    console_output(rt, "erro em ProgramChange\r\n");
}

void midi_close(AutomationState& st) {
  // After close, the next send answers no device while midi_result reads success until then.
  st.midi.reset();
  st.midi_result = platform::kMidiOk;
}

}  // namespace cantoria
