// The platform seam as the core sees it: the services a running program
// uses (window and events, audio out, clock, clipboard, the machine), the
// one object that holds them, and the one place that chooses a backend.
//
// What a backend must provide, and when each operation is called, is in
// platform/backend.h; the core never includes that header nor names a
// backend. All calls are made on the user-interface thread unless a method
// says otherwise. Backend threads (audio callbacks, media events) only push
// into EventQueue and call Window::wake().
//
// Services that do not vary while the program runs (files, processes, the
// program's own location) are free functions in their own headers here,
// implemented once per operating system.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"

namespace cantoria::platform {

// Thread-safe queue of events posted by backends. The user-interface thread
// drains it while it pumps.
class EventQueue {
 public:
  void push(const Event& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }
  bool pop(Event& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty()) return false;
    out = events_.front();
    events_.pop_front();
    return true;
  }
  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Event> events_;
};

// What a backend can do. Features that need a missing capability tell the
// user instead of misbehaving.
struct Capabilities {
  bool key_up = true;          // key-up events (braille chords)
  bool modifier_state = true;  // sampling Shift/Control/Alt at any time
  bool pictures = true;        // bitmap overlay
  bool video = true;           // media drawn inside the window
  bool magnifier_band = true;  // the magnifier band at the top of the window
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// How the console window looks when it is first created.
struct WindowSettings {
  std::string font_face;  // Windows-1252
  int char_width = 0;     // 0: backend default from the work area
  int char_height = 0;
  int weight = 700;
  bool maximized = true;
  std::string title;  // Windows-1252
};

enum class ShowState : uint8_t { Normal, Minimized, Hidden, Restore, Foreground };

// A picture in memory, 32-bit 0x00RRGGBB, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The magnifier band: text drawn over the top of the window in a font
// `zoom` times the console font, the character at `highlight` (0-based,
// -1 for none) in its own colour. Colours are palette RGB values.
struct MagnifierBand {
  int zoom = 0;
  std::string text;  // Windows-1252, at most 80 / zoom characters
  int highlight = -1;
  Rgb text_colour, background_colour, highlight_colour;
};

// The magnifying glass: the window's drawing area as it was when the glass
// was first shown, enlarged `factor` times around the pointer at (x, y).
struct MagnifyingGlass {
  int factor = 2;  // 0 and 1 show the copy at its own size
  int x = 0, y = 0;
};

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The part of a width x height picture the glass enlarges for the pointer at
// (x, y): (width / f) x (height / f) from (x - x / f, y - y / f), inside the
// picture, so the point under the pointer stays where it is.
PixelRect magnifying_glass_source(int width, int height, const MagnifyingGlass& glass);

// The console window. The backend draws the text grid the console owns:
// attach_grid gives it the character and attribute arrays (80 x 25, row
// major) and the palette for attribute nibbles; invalidate marks cells to be
// drawn at the next pump.
class Window {
 public:
  virtual ~Window() = default;
  virtual bool create(const WindowSettings& settings) = 0;
  virtual bool created() const = 0;
  virtual void destroy() = 0;
  virtual void attach_grid(const uint8_t* chars, const uint8_t* attrs, int columns, int rows) = 0;
  virtual void set_palette(const Rgb colours[16]) = 0;
  // Cells [col_begin, col_end) of one row changed.
  virtual void invalidate(int row, int col_begin, int col_end) = 0;
  // The whole grid moved up one row (the backend may copy pixels).
  virtual void scrolled_up(bool fast) = 0;
  virtual void repaint_all() = 0;
  virtual void set_caret(bool visible, int column, int row) = 0;
  virtual void set_title(std::string_view title_cp1252) = 0;
  virtual void show(ShowState state) = 0;
  virtual bool focused() const = 0;
  virtual uintptr_t native_handle() const = 0;
  virtual void beep() = 0;
  // Bitmap overlay drawn over the text at (x, y) in window pixels; null removes it.
  virtual void set_overlay(const Picture* picture, int x, int y) = 0;
  // Draws the band over the grid until the next repaint_all (null erases it).
  virtual void set_magnifier_band(const MagnifierBand* band) = 0;
  // The first call copies the drawing area and shows the copy enlarged;
  // later ones move the enlarged part. Null frees the copy and repaints the
  // whole window. A window without pixels ignores it.
  virtual void set_magnifying_glass(const MagnifyingGlass* glass) { (void)glass; }
  virtual uint8_t modifiers_now() const = 0;  // Modifier bits held right now
  // Where the pointer is: in the window's drawing area, or on the screen.
  // False where there is no pointer to ask.
  virtual bool pointer_position(int& x, int& y, bool on_screen) const {
    (void)x, (void)y, (void)on_screen;
    return false;
  }
  virtual void work_area(int& width, int& height) const = 0;

  // Moves every pending native event into the queue (translated to Event).
  virtual void pump(EventQueue& queue) = 0;
  // Blocks until a native event arrives, wake() is called or timeout_ms
  // passes (-1: no time-out). Returns at once when the queue already holds
  // an event.
  virtual void wait(int timeout_ms) = 0;
  // Thread-safe: ends a wait() early.
  virtual void wake() = 0;
};

struct AudioFormat {
  uint32_t rate = 11025;
  uint16_t bits = 8;  // 8 (unsigned) or 16 (signed little-endian)
  uint16_t channels = 1;
  bool operator==(const AudioFormat&) const = default;
};

// One open output stream. Blocks are copied on write; when a block has been
// played (or dropped by reset) the backend posts AudioBlockDone with its tag
// and calls Window::wake.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  virtual bool write(const uint8_t* data, uint32_t size, uint32_t tag) = 0;
  virtual void reset() = 0;
  virtual AudioFormat format() const = 0;
};

// Why open() gave no stream: a device that another program holds may free
// itself soon; a missing one will not.
enum class AudioOpenFailure : uint8_t { NoDevice, Busy };

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // device_name: empty for the default device, else a part of its name.
  // Returns null when no device can play this format.
  virtual std::unique_ptr<AudioStream> open(const AudioFormat& format, std::string_view device_name) = 0;
  // After open() gave null: why. A driver that cannot tell says NoDevice.
  virtual AudioOpenFailure last_open_failure() const { return AudioOpenFailure::NoDevice; }
};

struct LocalTime {
  int year = 0, month = 0, day = 0, day_of_week = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t now_ms() = 0;  // monotonic
  virtual LocalTime local_time() = 0;
  virtual void sleep_ms(uint32_t ms) = 0;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool get_text(std::string& utf8) = 0;
  virtual bool set_text(std::string_view utf8) = 0;
};

// Things about the machine that are not the window.
class System {
 public:
  virtual ~System() = default;
  // Battery charge in percent (-1 unknown) and whether mains power is on;
  // false when the machine reports no power information.
  virtual bool power_status(int& percent, bool& on_mains) = 0;
};

// What the program waits for, published by the console right before every
// wait. A backend that types keys by itself (the headless one) reads it; the
// others need not.
struct InputDemand {
  int keys_queued = 0;      // key bytes the console holds
  bool key_wanted = false;  // the program blocks until a key comes
  // The console has its window and its settings (the braille mode among
  // them): a key typed before that would be taken the wrong way.
  bool ready = false;
};

// Every service is present once make_platform returns: services a backend
// leaves out get core defaults (the audio driver table's choice, an
// in-memory clipboard, the real clock, a machine without power information),
// so callers never test a service for null. The clock is declared first so
// it outlives the services that read it.
struct Platform {
  const char* name = "";
  const char* audio_name = "";
  Capabilities caps;
  EventQueue events;
  InputDemand input;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Window> window;
  std::unique_ptr<AudioOut> audio;
  std::unique_ptr<Clipboard> clipboard;
  std::unique_ptr<System> system;
};

struct PlatformOptions {
  // Window backends to try, in order ("sdl", "terminal", "headless"); a
  // backend named here is tried without its probe. Empty: the environment
  // variable CANTORIA_BACKEND (names separated by commas), else every backend
  // of the table whose probe says it can run here. Headless is never chosen
  // unless named.
  std::vector<std::string> backends;
  // Audio drivers to try, in order ("sdl", "null"); empty: CANTORIA_AUDIO,
  // else the table's order. Used when the window backend brings no audio of
  // its own.
  std::vector<std::string> audio_drivers;
};

// Builds the platform from the backend tables. Returns null with a message
// in error (Windows-1252) when none of the backends can start.
std::unique_ptr<Platform> make_platform(const PlatformOptions& options, std::string& error);

}  // namespace cantoria::platform
