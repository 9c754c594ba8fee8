// The script's MIDI output: opened and closed by the script, sent short
// messages packed as Windows packs them (status in the low byte).
#pragma once

#include <cstdint>

#include "automation/automation_state.h"

namespace cantoria {

struct FormsRuntime;
struct ConsoleRuntime;

constexpr uint32_t midi_note_message(int channel, int note, int velocity) {
  return 0x90u + static_cast<uint32_t>(channel) + static_cast<uint32_t>(note) * 256u +
         static_cast<uint32_t>(velocity) * 65536u;
}
constexpr uint32_t midi_program_message(int channel, int program) {
  return 0xC0u + static_cast<uint32_t>(channel) + static_cast<uint32_t>(program) * 256u;
}
inline constexpr uint32_t kMidiSystemReset = 0xFF;

// Opens the output (the test hook, else the driver table: the null driver
// when there is no screen and no sound) and resets it. An output that
// cannot open is kept as absent: every message then answers an error.
void midi_open(ConsoleRuntime& rt, AutomationState& st);
void midi_note(AutomationState& st, int channel, int note, int velocity);  // channel 0-15
// A program change the device refuses writes "erro em ProgramChange".
void midi_program_change(ConsoleRuntime& rt, AutomationState& st, int channel, int program);
void midi_close(AutomationState& st);

}  // namespace cantoria
