// The console: the 80 x 25 text grid with its cursor and attribute, the key
// queue fed by the window's events, the message pumps every wait goes
// through, the clipboard and the bitmap overlay.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

struct Runtime;

struct ConsoleState {};

// Creates and shows the window if not yet created.
void ensure_console_window(Runtime& rt);
void console_write(Runtime& rt, std::string_view text);
void console_write_char(Runtime& rt, char c);
bool console_key_waiting(Runtime& rt);
uint8_t console_read_key(Runtime& rt);
// The plain line reader behind the standard input (capacity 128 there).
// Returns the bytes read, ending in CR LF.
std::string console_read_line(Runtime& rt, int capacity = 128);
void console_goto(Runtime& rt, int column, int row);  // 1-based, clamped
int console_column(Runtime& rt);                     // 1-based
int console_row(Runtime& rt);                        // 1-based
void console_clear(Runtime& rt);
void console_clear_to_line_end(Runtime& rt);
void console_set_foreground(Runtime& rt, int colour);
void console_set_background(Runtime& rt, int colour);
uint8_t console_attribute(const Runtime& rt);
void console_set_attribute(Runtime& rt, uint8_t attribute);
void console_set_title(Runtime& rt, std::string_view title);
void console_show(Runtime& rt, int show_state);  // platform::ShowState
void pump_console_messages(Runtime& rt);
void pump_all_messages(Runtime& rt);
void delay_pumping(Runtime& rt, uint16_t milliseconds);
// Blocks on the event queue until an event arrives or timeout_ms passes
// (-1: no time-out), then pumps. Every wait loop of the system uses this.
void console_wait_event(Runtime& rt, int timeout_ms);
[[noreturn]] void console_terminate(Runtime& rt);
// Normal end of the program: title "Programa terminado", break check off.
void console_normal_end(Runtime& rt);

void clipboard_put_text(Runtime& rt, std::string_view text);  // Windows-1252
std::string clipboard_get_text(Runtime& rt, int capacity);

bool console_load_bitmap(Runtime& rt, const std::string& path);
void console_show_bitmap(Runtime& rt, int x, int y);
void console_remove_bitmap(Runtime& rt);

struct DateParts {
  int year, month, day, day_of_week;
};
struct TimeParts {
  int hour, minute, second, hundredths;
};
DateParts get_date_parts(Runtime& rt);
TimeParts get_time_parts(Runtime& rt);

// Characters and attributes of the grid, for the screen review and tests.
uint8_t console_char_at(const Runtime& rt, int column, int row);  // 1-based
uint8_t console_attr_at(const Runtime& rt, int column, int row);
// The grid as 25 UTF-8 lines without trailing blanks (the runner's --screen).
std::string console_screen_text(const Runtime& rt);

}  // namespace cantoria
