// State of the programs the script starts and of the media devices, MIDI
// output and desktop it uses. All of it lives for the run; what the script
// opened and never closed is released when the runtime goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/media.h"
#include "platform/midi.h"
#include "platform/programs.h"

namespace cantoria {

// The program started last with its output captured. Its input is never
// written; its output and errors are read when the script asks.
struct CapturedProgram {
  platform::ChildProcess child;
  std::string name;  // as the process list shows it
  // The end of a UTF-8 character cut by the last read of each stream,
  // joined to the next read before converting.
  std::string pending[2];
};

// A program started without capture, kept only to be collected when it ends
// (never waited for). Its name answers EXISTEPROG even in the moment after
// the start when the system's process list does not show it yet.
struct StartedProgram {
  platform::ChildProcess child;
  std::string name;
};

// One open media device, found by its alias (upper case).
struct MediaDevice {
  int id = 0;  // 1 for the first device open, the lowest free number after
  std::string alias;
  std::unique_ptr<platform::MediaPlayer> player;
  int left_volume = 1000, right_volume = 1000;
  bool close_at_end = false;  // opened by "play FILE" alone: closes when it stops
};

struct AutomationState {
  AutomationState() = default;
  AutomationState(const AutomationState&) = delete;
  AutomationState& operator=(const AutomationState&) = delete;
  // Programs still running are left to run: a download the script started
  // goes on after the script ends, as the script's user expects.
  ~AutomationState();

  CapturedProgram captured;
  std::vector<StartedProgram> started;
  platform::ProcessNameCache process_names;
  std::vector<std::string> program_names;  // reused buffer of the process list

  std::unique_ptr<platform::Desktop> desktop;  // made on first use
  bool said_no_window_system = false;
  bool said_no_desktop = false;        // the commands that drive other windows
  bool said_no_desktop_input = false;  // keys and clicks refused

  // Made on first use; a test may put its own in place first.
  std::unique_ptr<platform::MediaService> media;
  std::vector<MediaDevice> devices;
  // Told every command string and its answer, when set (a record of what a
  // session did with its devices, for tests and for finding faults).
  std::function<void(std::string_view command, std::string_view answer)> mci_log;

  bool midi_open = false;
  std::unique_ptr<platform::MidiOut> midi;
  int midi_result = 0;  // of the last MIDI call
  // Opens the MIDI output; empty: the driver table's choice. Tests record.
  std::function<std::unique_ptr<platform::MidiOut>()> open_midi;
};

}  // namespace cantoria
