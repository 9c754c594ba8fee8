// The spoken line input: the one-line field editor behind LE. Every key is
// confirmed by sound, because the people using it cannot see the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

struct FormsRuntime;

// Opens a program with a parameter the way the desktop's "open" verb does
// (an empty parameter: none); false when nothing could be started. Filled
// in by the interpreter as it starts; while it is absent, open_address
// tells the user that opening is not available.
using ShellOpenHook = bool (*)(FormsRuntime& rt, const std::string& program, const std::string& parameter);

struct LineInputState {
  // Shared by every input of the run. F4 toggles the echo; nothing changes
  // the first-key rule.
  bool echo_typed_characters = true;
  bool first_key_replaces = true;
  ShellOpenHook shell_open = nullptr;
};

// The field's longest text; larger maximum lengths are cut to this.
inline constexpr int kLineInputMaxLength = 2048;

// Ending keys that are characters. Any other ending key is the second byte of
// an extended key the field does not handle (72 Up, 80 Down, 60 F2 ...);
// none of those has one of these values.
inline constexpr uint8_t kEndEnter = 13;
inline constexpr uint8_t kEndControlEnter = 10;
inline constexpr uint8_t kEndEscape = 27;
inline constexpr uint8_t kEndTab = 9;
inline constexpr uint8_t kEndControlB = 2;

// Edits `text` in a field at (column, row), 1-based console position, of at
// most max_length characters of which width are visible. Returns the ending
// key; `text` holds the result without trailing blanks.
uint8_t edit_line(FormsRuntime& rt, std::string& text, int column, int row, int max_length, int width,
                  bool editable);
// edit_line with the width reaching the right edge of the console.
uint8_t edit_line_to_edge(FormsRuntime& rt, std::string& text, int column, int row, int max_length, bool editable);
// The LE input at the console cursor (255 characters). Escape blanks what was
// typed and gives an empty text. Ends the console line in every case.
void read_line_spoken(FormsRuntime& rt, std::string& text);

// Battery and mains report, spoken.
void speak_power_status(FormsRuntime& rt);
// Opens a web address, document or program named by the text.
void open_address(FormsRuntime& rt, std::string_view text);

}  // namespace cantoria
