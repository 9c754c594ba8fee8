// Sound, video, MIDI and pictures: MCI command strings, playing files and
// recorded messages, the console window's handle, notes, and the picture
// over the console.
#include <cstdint>
#include <string>

#include "automation/mci.h"
#include "automation/midi_out.h"
#include "automation/pictures.h"
#include "console/console.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "sound/wav_player.h"

namespace cantoria {
namespace {

// A whole number read as a value, within [low, high].
bool read_number_in(InterpreterRuntime& rt, std::string_view& rest, int low, int high, int& number) {
  // Reading advances rest. On any failure, whether the value is unreadable, is not a whole number
  // or lies outside [low, high], number is left as it was.
  std::string value;
  int32_t n = 0;
  if (!read_value(rt, rest, value) || !to_integer(value, n) || n < low || n > high) return false;
  number = n;
  return true;
}

}  // namespace

// The target variable comes first, then the command text. Nothing may follow them. The variable
// receives whatever mci_command returns for the command.
bool cmd_mci(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot target = 0;
  std::string command;
  if (!read_variable(rt, rest, target) || !read_value(rt, rest, command) || !trim(rest).empty()) return false;
  variable(rt, target) = mci_command(rt, rt.automation, command);
  return true;
}

bool cmd_toca(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  bool wait = true;
  // A trailing '&' is removed before the file value is read and selects playing without waiting.
  if (!rest.empty() && rest.back() == '&') {
    rest.remove_suffix(1);
    rest = trim(rest);
    wait = false;
  }
  std::string file;
  if (!read_value(rt, rest, file) || !trim(rest).empty()) return false;
  play_media_file(rt, rt.automation, file, wait);
  return true;
}

// The name is upper-cased and gets ".WAV" appended unless that text already appears anywhere in
// it. For example, "ola" becomes "OLA.WAV", and "a.wav.bak" stays "A.WAV.BAK".
bool cmd_mensagem(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  std::string name;
  if (rest.empty() || !read_value(rt, rest, name)) return false;
  name = to_upper(name);
  if (name.find(".WAV") == std::string::npos) name += ".WAV";
  wav_play_file(rt, name);
  return true;
}

bool cmd_handle(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot target = 0;
  if (!read_variable(rt, rest, target)) return false;
  // The console window's native handle is widened to intptr_t and stored as decimal text.
  const auto handle = static_cast<intptr_t>(rt.platform->window->native_handle());
  variable(rt, target) = std::to_string(handle);
  return true;
}

bool cmd_midi(InterpreterRuntime& rt, std::string_view args) {
  const std::string command = to_upper(trim(args));
  if (command.empty()) return false;
  AutomationState& st = rt.automation;
  // Before INICIA has run, every other word fails. After it, INICIA itself falls through to the
  // sub-command check and fails.
  if (!st.midi_open) {
    if (command != "INICIA") return false;
    midi_open(rt, st);
    st.midi_open = true;
    return true;
  }
  if (command == "TERMINA") {
    midi_close(st);
    st.midi_open = false;
    return true;
  }
  // Sends a note with velocity 0 for every note of every channel: 16 × 128 = 2048 messages.
  if (command == "PANE") {
    for (int channel = 0; channel < 16; ++channel)
      for (int note = 0; note < 128; ++note) midi_note(st, channel, note, 0);
    return true;
  }
  // The rest of the line has a two-letter sub-command followed by numbers, for example "NL 1 60
  // 100". The channel is 1 to 16 and the note or program is 0 to 127. Only NL reads a velocity, so
  // ND sends velocity 0.
  if (command.size() < 3) return false;
  const std::string sub = command.substr(0, 2);
  if (sub != "NL" && sub != "ND" && sub != "TT") return false;
  std::string_view rest = trim(std::string_view(command).substr(2));
  int channel = 0, first = 0, velocity = 0;
  if (!read_number_in(rt, rest, 1, 16, channel) || !read_number_in(rt, rest, 0, 127, first)) return false;
  if (sub == "NL" && !read_number_in(rt, rest, 0, 127, velocity)) return false;
  if (!trim(rest).empty()) return false;
  // The script numbers channels from 1 and the MIDI calls number them from 0, so channel 1 is sent
  // as 0.
  if (sub == "TT")
    midi_program_change(rt, st, channel - 1, first);
  else
    midi_note(st, channel - 1, first, velocity);
  return true;
}

bool cmd_imagem(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  // With no argument, the picture over the console is removed.
  if (rest.empty()) {
    console_remove_bitmap(rt);
    return true;
  }
  bool tolerant = false;
  if (rest.back() == '&') {
    rest.remove_suffix(1);
    rest = trim(rest);
    tolerant = true;
  }
  std::string file;
  if (!read_value(rt, rest, file)) return false;
  int x = 0, y = 0;
  // Coordinates are optional, but both must be given together. Without them the picture goes at 0,
  // 0.
  if (!trim(rest).empty()) {
    std::string vx, vy;
    int32_t nx = 0, ny = 0;
    if (!read_value(rt, rest, vx) || !to_integer(vx, nx) || !read_value(rt, rest, vy) ||
        !to_integer(vy, ny) || !trim(rest).empty())
      return false;
    x = nx;
    y = ny;
  }
  // With '&', a picture that cannot be shown still lets the script go on.
  return show_picture_file(rt, file, x, y) || tolerant;
}

}  // namespace cantoria
