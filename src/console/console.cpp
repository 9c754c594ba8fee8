#include "console/console.h"

#include <algorithm>
#include <numeric>

#include "config/config.h"
#include "console/console_runtime.h"
#include "console/keys.h"
#include "console/wait_timer.h"
#include "text/encoding.h"

namespace cantoria {
namespace {

using platform::Event;
using platform::EventType;

constexpr platform::Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},   {0, 255, 255},   {255, 0, 0},     {142, 0, 142},
    {68, 34, 34},    {192, 192, 192}, {40, 40, 40},  {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0}, {255, 255, 255},
};

// Values the console reads are cut here, as the settings have always been.
constexpr size_t kSettingLength = 80;

// The window only while it exists: drawing calls go nowhere before creation.
platform::Window* live_window(ConsoleRuntime& rt) {
  platform::Window* w = rt.platform->window.get();
  return w->created() ? w : nullptr;
}

int window_width(const ConsoleState& c) {
  return c.window_right - c.window_left + 1;
}
int window_height(const ConsoleState& c) {
  return c.window_bottom - c.window_top + 1;
}
size_t cell(const ConsoleState& c, int column, int row) {
  return static_cast<size_t>((c.window_top + row) * kConsoleColumns + c.window_left + column);
}

std::string setting(ConsoleRuntime& rt, std::string_view section, std::string_view key) {
  std::string value = read_config_value(rt.config, section, key);
  if (value.size() > kSettingLength) value.resize(kSettingLength);
  return value;
}

bool starts_with_s(const std::string& value) {
  return !value.empty() && (value[0] == 'S' || value[0] == 's');
}

int setting_number(ConsoleRuntime& rt, std::string_view section, std::string_view key, int fallback) {
  int value;
  return parse_config_number(setting(rt, section, key), value) ? value : fallback;
}

// TABCORES: palette indexes separated by commas; reading stops at the first
// entry that is not a number, keeping the entries already read.
void read_colour_table(ConsoleRuntime& rt) {
  const std::string text = setting(rt, "VIDEO", "TABCORES");
  if (text.empty()) return;
  size_t start = 0;
  for (int code = 0; code < 16; ++code) {
    const size_t comma = text.find(',', start);
    const std::string entry =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int index;
    if (!parse_config_number(entry, index)) break;
    rt.console.colour_table[code] = index < 0 || index > 15 ? 16 : static_cast<uint8_t>(index);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// CANTOTELA: the window starts maximized unless the value says no.
bool maximized_setting(const std::string& value) {
  return value.empty() || !(value[0] == 'N' || value[0] == 'n');
}

void read_video_settings(ConsoleRuntime& rt) {
  ConsoleState& c = rt.console;
  read_colour_table(rt);
  c.colours_changeable = !starts_with_s(setting(rt, "VIDEO", "CORESFIXAS"));
  c.fast_scrolling = starts_with_s(setting(rt, "VIDEO", "LENTO"));
  const int background = setting_number(rt, "VIDEO", "CORFUNDO", 0);
  const int foreground = setting_number(rt, "VIDEO", "CORLETRA", 15);
  c.attribute = static_cast<uint8_t>(((background & 15) << 4) | (foreground & 15));
  const std::string mode = setting(rt, "BRAILLE", "MODO");
  c.configured_braille_mode = mode.empty() ? 0 : static_cast<uint8_t>(mode[0]) % 4;
  if (c.configured_braille_mode == 3) c.configured_braille_mode = 1;
  c.show_maximized = maximized_setting(setting(rt, "VIDEO", "CANTOTELA"));
  const std::string glass = setting(rt, "VIDEO", "AMPLIF");
  c.glass_factor = glass.empty() ? 2 : static_cast<uint8_t>(glass[0]) % 8;
  // Each font value is read only while unset, so the first creation fixes it.
  if (c.font_face.empty()) {
    c.font_face = setting(rt, "VIDEO", "FONTE");
    if (c.font_face.empty()) c.font_face = "Lucida Console";
  }
  if (c.char_width <= 0) c.char_width = std::max(0, setting_number(rt, "VIDEO", "LARGURALETRA", 0));
  if (c.char_height <= 0) c.char_height = std::max(0, setting_number(rt, "VIDEO", "ALTURALETRA", 0));
  if (c.font_weight <= 0) c.font_weight = setting_number(rt, "VIDEO", "PESOLETRA", 700);
}

void send_palette(ConsoleRuntime& rt, platform::Window& w) {
  platform::Rgb colours[16];
  for (int code = 0; code < 16; ++code) {
    const uint8_t index = rt.console.colour_table[code];
    colours[code] = index < 16 ? kPalette[index] : platform::Rgb{};
  }
  w.set_palette(colours);
}

void draw_cells(ConsoleRuntime& rt, int row, int begin, int end) {
  if (begin >= end) return;
  if (platform::Window* w = live_window(rt)) {
    const ConsoleState& c = rt.console;
    w->invalidate(c.window_top + row, c.window_left + begin, c.window_left + end);
  }
}

void fill_row(ConsoleState& c, int row, int from_column) {
  for (int col = from_column; col < window_width(c); ++col) {
    c.chars[cell(c, col, row)] = ' ';
    c.attrs[cell(c, col, row)] = c.attribute;
  }
}

void scroll_up(ConsoleRuntime& rt) {
  ConsoleState& c = rt.console;
  for (int row = 0; row + 1 < window_height(c); ++row) {
    std::copy_n(c.chars.begin() + cell(c, 0, row + 1), window_width(c), c.chars.begin() + cell(c, 0, row));
    std::copy_n(c.attrs.begin() + cell(c, 0, row + 1), window_width(c), c.attrs.begin() + cell(c, 0, row));
  }
  fill_row(c, window_height(c) - 1, 0);
  if (platform::Window* w = live_window(rt)) w->scrolled_up(c.fast_scrolling && c.focused);
}

// The cells of the cursor row that a write has changed, drawn when the
// write ends or the cursor leaves the row.
struct DirtyRange {
  int begin = kConsoleColumns;
  int end = 0;
  void touch(int column) {
    begin = std::min(begin, column);
    end = std::max(end, column + 1);
  }
};

void new_line(ConsoleRuntime& rt, DirtyRange& dirty) {
  ConsoleState& c = rt.console;
  draw_cells(rt, c.cursor_row, dirty.begin, dirty.end);
  dirty = DirtyRange{};
  if (++c.cursor_row >= window_height(c)) {
    c.cursor_row = window_height(c) - 1;
    scroll_up(rt);
  }
}

// Once the program is ending nothing waits: every loop that waits for a
// key or a sound sees `quitting` and returns.
void wait_for_event(ConsoleRuntime& rt, int timeout_ms, bool key_wanted) {
  if (rt.quitting) return;
  rt.platform->input.keys_queued = rt.console.key_count;
  rt.platform->input.key_wanted = key_wanted;
  rt.platform->window->wait(timeout_ms);
  pump_all_messages(rt);
}

platform::LocalTime local_time(ConsoleRuntime& rt) {
  return rt.platform->clock->local_time();
}

}  // namespace

ConsoleState::ConsoleState() {
  chars.fill(' ');
  attrs.fill(0x0F);
  std::iota(colour_table.begin(), colour_table.end(), 0);
}

void console_module_start(ConsoleRuntime& rt, std::string_view program_path) {
  rt.console = ConsoleState{};
  rt.console.title = std::string(program_path.substr(0, 80));
}

void ensure_console_window(ConsoleRuntime& rt) {
  ConsoleState& c = rt.console;
  if (c.created || c.ended) return;
  // Marked first: creation sounds the braille signal, which pumps.
  c.created = true;
  read_video_settings(rt);
  c.chars.fill(' ');
  c.attrs.fill(c.attribute);
  {
    platform::Window* w = rt.platform->window.get();
    w->attach_grid(c.chars.data(), c.attrs.data(), kConsoleColumns, kConsoleRows);
    send_palette(rt, *w);
    platform::WindowSettings settings;
    settings.font_face = c.font_face;
    settings.char_width = c.char_width;
    settings.char_height = c.char_height;
    settings.weight = c.font_weight;
    settings.maximized = c.show_maximized;
    settings.title = c.title;
    if (w->create(settings)) w->repaint_all();
  }
  if (rt.braille) rt.braille->set_mode(c.configured_braille_mode);
  rt.platform->input.ready = true;
}

void console_write(ConsoleRuntime& rt, std::string_view text) {
  if (rt.quitting) return;  // the screen stays as the program left it
  ensure_console_window(rt);
  ConsoleState& c = rt.console;
  DirtyRange dirty;
  for (const char ch : text) {
    const auto byte = static_cast<uint8_t>(ch);
    switch (byte) {
      case 7:
        transcript_add(rt.transcript, "beep", "");
        if (platform::Window* w = live_window(rt)) w->beep();
        break;
      case 8:
        if (c.cursor_column > 0) {
          --c.cursor_column;
          c.chars[cell(c, c.cursor_column, c.cursor_row)] = ' ';
          c.attrs[cell(c, c.cursor_column, c.cursor_row)] = c.attribute;
          dirty.touch(c.cursor_column);
        }
        break;
      case 10:
        new_line(rt, dirty);
        c.cursor_column = 0;
        break;
      case 13:
        c.cursor_column = 0;
        break;
      default:
        if (byte < 32) break;  // tab and the other control bytes write nothing
        if (c.cursor_column >= window_width(c)) {
          c.cursor_column = 0;
          new_line(rt, dirty);
        }
        c.chars[cell(c, c.cursor_column, c.cursor_row)] = byte;
        c.attrs[cell(c, c.cursor_column, c.cursor_row)] = c.attribute;
        dirty.touch(c.cursor_column);
        ++c.cursor_column;
        break;
    }
  }
  draw_cells(rt, c.cursor_row, dirty.begin, dirty.end);
}

void console_write_char(ConsoleRuntime& rt, char ch) {
  console_write(rt, std::string_view(&ch, 1));
}

void console_output(ConsoleRuntime& rt, std::string_view text) {
  console_write(rt, text);
  console_key_waiting(rt);
}

bool console_key_waiting(ConsoleRuntime& rt) {
  ensure_console_window(rt);
  pump_all_messages(rt);
  return rt.console.key_count > 0;
}

uint8_t console_read_key(ConsoleRuntime& rt) {
  ConsoleState& c = rt.console;
  if (!console_key_waiting(rt)) {
    c.reader_waiting = true;
    console_update_caret(rt);
    while (!rt.quitting && !console_key_waiting(rt)) wait_for_event(rt, -1, true);
    c.reader_waiting = false;
    console_update_caret(rt);
  }
  // Escape leaves every form and field while the program ends.
  if (rt.quitting) return kQuitKey;
  return key_queue_pop(c);
}

uint8_t console_key_modifiers(const ConsoleRuntime& rt) {
  return rt.console.taken_key_mods;
}

std::string console_read_line(ConsoleRuntime& rt, int capacity) {
  std::string line;
  for (;;) {
    const uint8_t key = console_read_key(rt);
    if (key == 13 || rt.quitting) break;
    if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        console_write(rt, "\b");
      }
    } else if (key >= 32 && static_cast<int>(line.size()) < capacity - 2) {
      // The 0 of an extended key is skipped, its code taken as a character.
      line += static_cast<char>(key);
      console_write_char(rt, static_cast<char>(key));
    }
  }
  line += "\r\n";
  console_write(rt, "\r\n");
  return line;
}

void console_goto(ConsoleRuntime& rt, int column, int row) {
  ConsoleState& c = rt.console;
  c.cursor_column = std::clamp(column, 1, window_width(c)) - 1;
  c.cursor_row = std::clamp(row, 1, window_height(c)) - 1;
}

int console_column(ConsoleRuntime& rt) {
  return rt.console.cursor_column + 1;
}
int console_row(ConsoleRuntime& rt) {
  return rt.console.cursor_row + 1;
}

void console_clear(ConsoleRuntime& rt) {
  if (rt.quitting) return;
  ensure_console_window(rt);
  ConsoleState& c = rt.console;
  for (int row = 0; row < window_height(c); ++row) fill_row(c, row, 0);
  c.cursor_column = 0;
  c.cursor_row = 0;
  if (platform::Window* w = live_window(rt)) w->repaint_all();
}

void console_clear_to_line_end(ConsoleRuntime& rt) {
  if (rt.quitting) return;
  ensure_console_window(rt);
  ConsoleState& c = rt.console;
  fill_row(c, c.cursor_row, c.cursor_column);
  draw_cells(rt, c.cursor_row, c.cursor_column, window_width(c));
}

void console_set_foreground(ConsoleRuntime& rt, int colour) {
  ensure_console_window(rt);
  ConsoleState& c = rt.console;
  if (c.colours_changeable) c.attribute = static_cast<uint8_t>((c.attribute & 0xF0) | (colour & 0x0F));
}

void console_set_background(ConsoleRuntime& rt, int colour) {
  ensure_console_window(rt);
  ConsoleState& c = rt.console;
  if (c.colours_changeable) c.attribute = static_cast<uint8_t>((c.attribute & 0x0F) | ((colour & 0x0F) << 4));
}

uint8_t console_attribute(const ConsoleRuntime& rt) {
  return rt.console.attribute;
}
void console_set_attribute(ConsoleRuntime& rt, uint8_t attribute) {
  rt.console.attribute = attribute;
}

void console_set_title(ConsoleRuntime& rt, std::string_view title) {
  rt.console.title = std::string(title);
  if (platform::Window* w = live_window(rt)) w->set_title(title);
}

void console_show(ConsoleRuntime& rt, int show_state) {
  if (platform::Window* w = live_window(rt)) w->show(static_cast<platform::ShowState>(show_state));
}

void console_dispatch_event(ConsoleRuntime& rt, const Event& e) {
  if (rt.console.detached) return;
  switch (e.type) {
    case EventType::KeyDown:
    case EventType::KeyUp:
    case EventType::Char:
    case EventType::MouseButton:
    case EventType::MouseRelease:
    case EventType::MouseMove:
    case EventType::MouseWheel:
    case EventType::FocusGained:
    case EventType::FocusLost:
      console_handle_input(rt, e);
      break;
    case EventType::Expose:
    case EventType::Resize:
      if (platform::Window* w = live_window(rt)) w->repaint_all();
      break;
    case EventType::Close:
      console_quit(rt);
      break;
    case EventType::AudioBlockDone:
      if (rt.console.wave_done_handler) rt.console.wave_done_handler(e.tag);
      break;
    case EventType::Wake:
    case EventType::Pause:
    case EventType::None:
      break;
  }
}

void pump_all_messages(ConsoleRuntime& rt) {
  rt.platform->window->pump(rt.platform->events);
  Event e;
  while (rt.platform->events.pop(e)) console_dispatch_event(rt, e);
}

// One queue serves the window and the rest of the thread alike.
void pump_console_messages(ConsoleRuntime& rt) {
  pump_all_messages(rt);
}

void console_wait_event(ConsoleRuntime& rt, int timeout_ms) {
  wait_for_event(rt, timeout_ms, false);
}

uint64_t console_now_ms(ConsoleRuntime& rt) {
  return rt.platform->clock->now_ms();
}

WaitTimer::WaitTimer(ConsoleRuntime& rt, uint64_t ms) : rt_(rt), last_(console_now_ms(rt)), left_(ms) {}

uint64_t WaitTimer::left() {
  const uint64_t now = console_now_ms(rt_);
  if (now > last_) left_ -= std::min(left_, now - last_);
  last_ = now;
  return left_;
}

void delay_pumping(ConsoleRuntime& rt, uint16_t milliseconds) {
  if (milliseconds > 0) {
    WaitTimer timer(rt, milliseconds);
    for (uint64_t left = timer.left(); left > 0 && !rt.quitting; left = timer.left()) {
      wait_for_event(rt, static_cast<int>(left), false);
    }
  }
  pump_all_messages(rt);
  pump_console_messages(rt);
}

void console_quit(ConsoleRuntime& rt) {
  if (rt.quitting) return;
  rt.quitting = true;
  rt.transcript.enabled = false;  // what was heard stays as it was
  ConsoleState& c = rt.console;
  c.ended = true;
  c.key_count = 0;
  if (platform::Window* w = live_window(rt)) {
    if (c.caret_shown) w->set_caret(false, 0, 0);
    w->destroy();
  }
  c.caret_shown = false;
  c.created = false;
  c.detached = true;
}

void console_normal_end(ConsoleRuntime& rt) {
  ConsoleState& c = rt.console;
  if (platform::Window* w = live_window(rt)) w->set_title("Programa terminado");
  c.break_check = false;
  c.detached = true;
  c.ended = true;
}

DateParts get_date_parts(ConsoleRuntime& rt) {
  const platform::LocalTime t = local_time(rt);
  return {t.year, t.month, t.day, t.day_of_week};
}

TimeParts get_time_parts(ConsoleRuntime& rt) {
  const platform::LocalTime t = local_time(rt);
  return {t.hour, t.minute, t.second, t.millisecond / 10};
}

uint8_t console_char_at(const ConsoleRuntime& rt, int column, int row) {
  if (column < 1 || column > kConsoleColumns || row < 1 || row > kConsoleRows) return 0;
  return rt.console.chars[static_cast<size_t>((row - 1) * kConsoleColumns + column - 1)];
}

uint8_t console_attr_at(const ConsoleRuntime& rt, int column, int row) {
  if (column < 1 || column > kConsoleColumns || row < 1 || row > kConsoleRows) return 0;
  return rt.console.attrs[static_cast<size_t>((row - 1) * kConsoleColumns + column - 1)];
}

std::string console_screen_text(const ConsoleRuntime& rt) {
  std::string out;
  for (int row = 0; row < kConsoleRows; ++row) {
    std::string_view line(reinterpret_cast<const char*>(rt.console.chars.data()) + row * kConsoleColumns,
                          kConsoleColumns);
    const size_t last = line.find_last_not_of(' ');
    line = last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
    out += cp1252_to_utf8(line);
    out += '\n';
  }
  return out;
}

}  // namespace cantoria
