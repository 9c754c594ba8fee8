// The console: the 80 x 25 text grid with its cursor and attribute, the key
// queue fed by the window's events, the message pumps every wait goes
// through, the clipboard and the bitmap overlay.
//
// The grid lives here, not in the window, so writing, clearing and reading
// cells work on every backend and without a platform at all (unit tests).
// Once the program is ending (console_quit) nothing waits and nothing is
// drawn: waits return at once and a key read gives kQuitKey.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/events.h"

namespace cantoria {

struct ConsoleRuntime;

inline constexpr int kConsoleColumns = 80;
inline constexpr int kConsoleRows = 25;
inline constexpr int kKeyQueueSize = 64;
// What a key read gives once the program is ending: Escape leaves every form.
inline constexpr uint8_t kQuitKey = 27;

struct ConsoleState {
  ConsoleState();

  // Grid, row major, Windows-1252 characters and their attributes.
  std::array<uint8_t, kConsoleColumns * kConsoleRows> chars;
  std::array<uint8_t, kConsoleColumns * kConsoleRows> attrs;
  // Text window, 0-based and inclusive; every cursor position is relative to it.
  int window_left = 0, window_top = 0, window_right = kConsoleColumns - 1, window_bottom = kConsoleRows - 1;
  // Cursor, 0-based in the text window. The column may be one past the last
  // column after a write into it; the next printable character wraps first.
  int cursor_column = 0, cursor_row = 0;

  // Background code in the high four bits, foreground in the low four.
  uint8_t attribute = 0x0F;
  // Colour code -> palette index (TABCORES); an index above 15 is black.
  std::array<uint8_t, 16> colour_table;
  bool colours_changeable = true;  // false with CORESFIXAS=S
  bool fast_scrolling = false;     // LENTO=S
  bool show_maximized = true;      // CANTOTELA
  int configured_braille_mode = 0;

  // Font settings, each fixed by the first window creation.
  std::string font_face;
  int char_width = 0, char_height = 0, font_weight = 0;
  std::string title;  // the window's first title

  // Key queue: a plain key is one byte, an extended key 0 and its code.
  // Each byte keeps the modifiers held when its key was pressed, so a
  // reader sees them as they were, however late it takes the key.
  std::array<uint8_t, kKeyQueueSize> keys{};
  std::array<uint8_t, kKeyQueueSize> key_mods{};
  int key_count = 0;
  uint8_t taken_key_mods = 0;  // of the byte last taken from the queue

  bool created = false;   // ensure_console_window has run
  bool ended = false;     // the program is ending; never create again
  bool detached = false;  // normal end: events are no longer handled
  bool focused = false;
  bool reader_waiting = false;  // console_read_key blocks (the caret shows then)
  bool caret_shown = false;
  bool break_check = true;  // Control+Break ends the program
  bool swallow_next_click = false;
  // AMPLIF: how many times the right button's glass enlarges (0-7).
  int glass_factor = 2;
  bool glass_shown = false;  // the right button is held over the window

  // The WAV player's hook for finished audio blocks.
  std::function<void(uint32_t tag)> wave_done_handler;
};

// Module start: defaults, no window. program_path fills the title buffer
// (at most 80 characters).
void console_module_start(ConsoleRuntime& rt, std::string_view program_path = {});

// Creates and shows the window if not yet created: reads the VIDEO and
// BRAILLE settings, clears the grid in the configured colours, then sets
// the configured braille mode.
void ensure_console_window(ConsoleRuntime& rt);
void console_write(ConsoleRuntime& rt, std::string_view text);
void console_write_char(ConsoleRuntime& rt, char c);
// The program's standard output: console_write, then console_key_waiting
// so every write also pumps.
void console_output(ConsoleRuntime& rt, std::string_view text);
bool console_key_waiting(ConsoleRuntime& rt);
uint8_t console_read_key(ConsoleRuntime& rt);
// The modifiers (platform::Modifier bits) held when the key last read was
// pressed: a fast typist's Shift+Left is still Shift+Left when it is read.
uint8_t console_key_modifiers(const ConsoleRuntime& rt);
// The plain line reader behind the standard input (capacity 128 there).
// Returns the bytes read, ending in CR LF.
std::string console_read_line(ConsoleRuntime& rt, int capacity = 128);
void console_goto(ConsoleRuntime& rt, int column, int row);  // 1-based, clamped
int console_column(ConsoleRuntime& rt);                      // 1-based
int console_row(ConsoleRuntime& rt);                         // 1-based
void console_clear(ConsoleRuntime& rt);
void console_clear_to_line_end(ConsoleRuntime& rt);
void console_set_foreground(ConsoleRuntime& rt, int colour);
void console_set_background(ConsoleRuntime& rt, int colour);
uint8_t console_attribute(const ConsoleRuntime& rt);
void console_set_attribute(ConsoleRuntime& rt, uint8_t attribute);
void console_set_title(ConsoleRuntime& rt, std::string_view title);
void console_show(ConsoleRuntime& rt, int show_state);  // platform::ShowState
void pump_console_messages(ConsoleRuntime& rt);
void pump_all_messages(ConsoleRuntime& rt);
// Waits the whole time, handling events meanwhile (keys are queued, a
// closed window ends the program at once), then pumps.
void delay_pumping(ConsoleRuntime& rt, uint16_t milliseconds);
// Blocks on the event queue until an event arrives or timeout_ms passes
// (-1: no time-out), then pumps. Every wait loop of the system uses this.
void console_wait_event(ConsoleRuntime& rt, int timeout_ms);
// Milliseconds of the platform's monotonic clock.
uint64_t console_now_ms(ConsoleRuntime& rt);
// The program ends: the window goes, the key queue empties, every wait
// returns from now on and the run loop stops (see ConsoleRuntime::quitting).
// Closing the window and Control+Break end the program here.
void console_quit(ConsoleRuntime& rt);
// Normal end of the program: title "Programa terminado", break check off,
// events no longer handled.
void console_normal_end(ConsoleRuntime& rt);

// Handles one event taken from the platform's queue (keys, focus, close,
// finished audio blocks). The pumps call it; tests may too.
void console_dispatch_event(ConsoleRuntime& rt, const platform::Event& event);

void clipboard_put_text(ConsoleRuntime& rt, std::string_view text);  // Windows-1252
std::string clipboard_get_text(ConsoleRuntime& rt, int capacity);

bool console_load_bitmap(ConsoleRuntime& rt, const std::string& path);
void console_show_bitmap(ConsoleRuntime& rt, int x, int y);
void console_remove_bitmap(ConsoleRuntime& rt);

struct DateParts {
  int year, month, day, day_of_week;
};
struct TimeParts {
  int hour, minute, second, hundredths;
};
DateParts get_date_parts(ConsoleRuntime& rt);
TimeParts get_time_parts(ConsoleRuntime& rt);

// Characters and attributes of the grid, for the screen review and tests.
// Outside the grid both give 0.
uint8_t console_char_at(const ConsoleRuntime& rt, int column, int row);  // 1-based
uint8_t console_attr_at(const ConsoleRuntime& rt, int column, int row);
// The grid as 25 UTF-8 lines without trailing blanks (the runner's --screen).
std::string console_screen_text(const ConsoleRuntime& rt);

}  // namespace cantoria
