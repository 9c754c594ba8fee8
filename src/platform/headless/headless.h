// The headless backend: no screen, no sound device, keys typed from a
// script, and a clock that is virtual (--fast-clock) or real.
//
// It is asked for by name only (tests and the runner's --headless). Every
// service records what it was asked to do so tests can look at it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"

namespace cantoria::platform {

inline constexpr uint64_t kNoDeadline = UINT64_MAX;

// One key typed by a scripted run: its events in order (a plain key is a
// key-down, its character and a key-up; a mouse click is one event).
using ScriptedKey = std::vector<Event>;

// Virtual time starts at 0 ms. With `fast` every wait jumps to its end at
// once and the local time starts at a fixed moment (Friday 2024-03-01
// 10:00:00), so runs are repeatable; otherwise time is the real monotonic
// clock and the real local time.
//
// Time listeners are how simulated devices (the capture audio sink) act on
// elapsed time without a thread: the window's wait calls each listener with
// the current time; the listener posts what became due and returns its next
// deadline (kNoDeadline for none), which bounds the wait.
class HeadlessClock : public Clock {
 public:
  using Listener = std::function<uint64_t(uint64_t now_ms)>;

  explicit HeadlessClock(bool fast);
  uint64_t now_ms() override;
  LocalTime local_time() override;
  void sleep_ms(uint32_t ms) override;

  bool fast() const { return fast_; }
  // Moves virtual time forward to `ms` (fast clock only; never backwards).
  void advance_to(uint64_t ms);

  // Faults: the time the program reads (now_ms and local_time) jumps by
  // `ms` (negative: back, never below 0), now or once it reaches `at_ms`.
  // Simulated devices keep their own time (device_ms), as real ones do.
  void jump(int64_t ms);
  void schedule_jump(int64_t ms, uint64_t at_ms);
  uint64_t device_ms() const;

  int add_listener(Listener listener);
  void remove_listener(int id);
  // Calls every listener with the current time; returns the earliest deadline.
  uint64_t run_listeners();

 private:
  bool fast_;
  uint64_t virtual_ms_ = 0;
  uint64_t real_start_ms_ = 0;
  int64_t jumped_ms_ = 0;
  int64_t pending_jump_ms_ = 0;
  uint64_t pending_jump_at_ms_ = 0;
  int next_id_ = 1;
  std::vector<std::pair<int, Listener>> listeners_;
};

// The window: holds no pixels, types the scripted keys and records the
// title, the show state, the caret and the beeps.
//
// Key rule: nothing is typed before the console is ready (its window made,
// its settings read); then a scripted key (all its events at once) is posted at a wait
// when the program blocks for a key, or at any other wait when the console
// reported an empty key queue just before it (Platform::input). So the
// program sees the next key only after it has waited at least once since
// the previous key was taken. When the program blocks for a key and none is
// left, the window closes (Close is posted once) and input_ended() says why.
// Alt+F4 also posts Close, as the system would. A pause ({Wait N}) holds the
// next key back until N ms after the key before it was typed (or after the
// start); waits meanwhile end at that moment, so a key can come while a
// long command runs.
class HeadlessWindow : public Window {
 public:
  HeadlessWindow(EventQueue& events, const InputDemand& input, HeadlessClock& clock,
                 std::vector<ScriptedKey> keys);

  bool create(const WindowSettings& settings) override;
  bool created() const override { return created_; }
  void destroy() override { created_ = false; }
  void attach_grid(const uint8_t*, const uint8_t*, int, int) override {}
  void set_palette(const Rgb colours[16]) override;
  void invalidate(int, int, int) override {}
  void scrolled_up(bool) override {}
  void repaint_all() override {}
  void set_caret(bool visible, int column, int row) override;
  void set_title(std::string_view title_cp1252) override { title_ = title_cp1252; }
  void show(ShowState state) override { show_state_ = state; }
  bool focused() const override { return focused_; }
  uintptr_t native_handle() const override { return 0; }
  void beep() override { ++beeps_; }
  void set_overlay(const Picture* picture, int x, int y) override;
  void set_magnifier_band(const MagnifierBand* band) override;
  uint8_t modifiers_now() const override { return modifiers_; }
  // Where the last scripted click was ({LClick x,y}); 0,0 before any.
  bool pointer_position(int& x, int& y, bool) const override {
    x = pointer_x_;
    y = pointer_y_;
    return true;
  }
  void work_area(int& width, int& height) const override;

  // Posts Close after a termination signal (see HeadlessOptions) and, on
  // the real clock, types a key held back by a pause once the pause is
  // over, so a program busy in a loop that never waits still hears it.
  void pump(EventQueue&) override;
  void wait(int timeout_ms) override;
  void wake() override;

  // What tests look at.
  const WindowSettings& settings() const { return settings_; }
  const std::string& title() const { return title_; }
  ShowState show_state() const { return show_state_; }
  bool caret_visible() const { return caret_visible_; }
  int caret_column() const { return caret_column_; }
  int caret_row() const { return caret_row_; }
  int beeps() const { return beeps_; }
  size_t keys_left() const { return keys_.size() - next_key_; }
  // The program wanted a key after the scripted keys ran out.
  bool input_ended() const { return input_ended_; }
  // A patient typist types each key only when the program blocks for one,
  // so what a program says until it stops at a key is heard to its end.
  void set_patient(bool patient) { patient_ = patient; }
  bool has_overlay() const { return overlay_; }
  // From now on SIGTERM and SIGINT post Close (HeadlessOptions).
  void watch_termination_signals();
  const Rgb* palette() const { return palette_; }

 private:
  void deliver_next_key();
  // Takes the pauses in front of the next key: it is due that much later.
  void take_pauses();
  // Real-time wait for wake() or the deadline (kNoDeadline: until wake()).
  void block_until(uint64_t deadline_ms);
  // Posts Close once when a termination signal came; true when it did.
  bool close_on_signal();
  bool key_welcome() const;

  EventQueue& events_;
  const InputDemand& input_;
  HeadlessClock& clock_;
  std::vector<ScriptedKey> keys_;
  size_t next_key_ = 0;
  uint64_t next_key_due_ms_ = 0;
  bool input_ended_ = false;
  bool signal_closed_ = false;
  bool watching_signals_ = false;
  bool patient_ = false;
  uint8_t modifiers_ = 0;
  int pointer_x_ = 0, pointer_y_ = 0;

  bool created_ = false;
  bool focused_ = false;
  WindowSettings settings_;
  std::string title_;
  ShowState show_state_ = ShowState::Hidden;
  bool caret_visible_ = false;
  int caret_column_ = 0, caret_row_ = 0;
  int beeps_ = 0;
  bool overlay_ = false;
  Rgb palette_[16];

  WakeSignal woken_;  // wake() comes from other threads
};

// Clipboard text kept in memory (UTF-8).
class MemoryClipboard : public Clipboard {
 public:
  bool get_text(std::string& utf8) override {
    utf8 = text_;
    return true;
  }
  bool set_text(std::string_view utf8) override {
    text_ = utf8;
    return true;
  }

 private:
  std::string text_;
};

// Faults a test or a run switches on to see the program survive them; all
// off by default. The variable CANTORIA_FAULTS sets them for a headless run
// as comma-separated items:
//   audio-lost=N         the sound device goes away after N blocks: blocks in
//                        flight never come back, writes and opens fail
//   audio-busy=N         the first N opens of the sound device find it held
//                        by another program
//   file-limit=BYTES     a file written past BYTES gets a short write, then
//                        fails (the process's file-size limit)
//   clock-jump=[+-]MS@AT the program's clock jumps by MS once it reads AT ms
// (CANTORIA_CAPTURE=0, no fault, keeps the capture sink from recording, for
// runs long enough that it would fill the memory.)
struct HeadlessFaults {
  int audio_lost_after = -1;
  int audio_busy_opens = 0;
  int64_t file_size_limit = -1;
  int64_t clock_jump_ms = 0;
  uint64_t clock_jump_at_ms = 0;
};

// False with a message for an item it does not know.
bool parse_headless_faults(std::string_view text, HeadlessFaults& faults, std::string& error);

// The process's file-size limit (bytes; -1 none), the signal that would end
// the process ignored so the write reports the failure instead. Answers the
// limit before, for putting it back.
int64_t limit_file_size(int64_t bytes);

struct HeadlessOptions {
  bool fast_clock = false;                   // every wait advances a virtual clock at once
  std::vector<ScriptedKey> scripted_keys{};  // keys typed by the run
  HeadlessFaults faults{};                   // CANTORIA_FAULTS, when set, comes on top
  // SIGTERM and SIGINT end the run as closing the window does (the runner
  // sets it; a second signal ends the process at once).
  bool end_on_termination_signals = false;
};

// The headless platform as tests and the runner's --headless ask for it
// (make_platform with the name "headless" gives the same with default
// options: the real clock and no keys).
std::unique_ptr<Platform> make_headless_platform(const HeadlessOptions& options);

// The capture sink of the headless backend: plays nothing, drains queued
// blocks by the clock's elapsed time and records every block.
std::unique_ptr<AudioOut> create_headless_audio(EventQueue& events, Window& waker, Clock& clock);

// The headless window of a headless platform.
inline HeadlessWindow& headless_window(Platform& p) {
  return static_cast<HeadlessWindow&>(*p.window);
}

}  // namespace cantoria::platform
