// The contract a backend fills. Only backends and the table in backends.cpp
// include this header; the core sees platform/platform.h.
//
// A window backend is one descriptor: its name, what it cannot do, a probe
// that says whether it can run on this machine, and create, which fills a
// Platform. An audio driver is chosen apart from the window backend, from
// its own table, unless the window backend brings its own audio.
//
// What create must fill, and what the core does without it:
//   window     required. Every method is called on the user-interface
//              thread except wake(), which any thread may call. pump() only
//              translates native events into the queue; wait() blocks until
//              a native event, wake() or the time-out, and returns at once
//              when the queue is not empty.
//   audio      optional: the audio driver table's choice (SDL, else the
//              null driver that opens nothing). Streams post AudioBlockDone
//              through post_blocks_done from any thread.
//   clock      optional: the real clock (create_posix_clock).
//   clipboard  optional: text kept in memory.
//   system     optional: a machine without power information.
// create returns false with a reason (Windows-1252) when it cannot start;
// whatever it filled is then thrown away.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace cantoria::platform {

struct BackendDescriptor {
  const char* name;
  Capabilities caps;  // copied into the Platform before create runs
  // Tried when no backend is named. The headless backend is not: a run
  // without screen or sound is only ever asked for.
  bool probed;
  // Whether it can run here (a display, a terminal); null: always. Says why
  // not in `why`.
  bool (*probe)(std::string& why);
  bool (*create)(Platform& p, std::string& error);
};

struct AudioDriverDescriptor {
  const char* name;
  // Null with a reason when no device can be used; `waker` is the window
  // whose wait the driver's thread ends when blocks are done.
  std::unique_ptr<AudioOut> (*create)(EventQueue& events, Window& waker, std::string& error);
};

// Defined at the bottom of each backend's file.
extern const BackendDescriptor kSdlBackend;
extern const BackendDescriptor kTerminalBackend;
extern const BackendDescriptor kHeadlessBackend;
extern const AudioDriverDescriptor kSdlAudioDriver;
extern const AudioDriverDescriptor kNullAudioDriver;
#ifdef _WIN32
extern const BackendDescriptor kWin32Backend;
extern const AudioDriverDescriptor kWaveOutAudioDriver;
#endif

// ---- building blocks shared by backends ----

std::unique_ptr<Clock> create_posix_clock();
std::unique_ptr<System> create_posix_system();
#ifndef _WIN32
// The power report of a folder laid out as the kernel's power-supply class
// (create_posix_system reads /sys/class/power_supply).
std::unique_ptr<System> create_power_supply_system(const std::string& folder);
#endif
std::unique_ptr<Clipboard> create_memory_clipboard();
std::unique_ptr<System> create_unknown_system();  // no power information

// The names an environment variable gives ("a,b", blanks ignored): how a
// user picks backends and drivers (CANTORIA_BACKEND, CANTORIA_AUDIO...).
std::vector<std::string> names_from_environment(const char* variable);

// The parts of a broken-down C time (std::tm), shared by the clocks.
LocalTime to_local_time(const std::tm& tm, int millisecond);

// Posts AudioBlockDone for each finished block, then wakes the waiting
// window once. Any thread.
void post_blocks_done(EventQueue& events, Window& waker, const std::vector<uint32_t>& tags);

// The wake-up of a window whose wait is a condition variable: wake() from
// any thread ends the next or current wait_until.
class WakeSignal {
 public:
  void wake();
  // Waits until woken or until `ready` holds; a negative time-out waits
  // without limit. Clears the wake-up. Returns whether it was woken.
  template <typename Ready>
  bool wait_for(int timeout_ms, Ready ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto done = [&] { return woken_ || ready(); };
    if (timeout_ms < 0)
      cv_.wait(lock, done);
    else
      cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), done);
    const bool woken = woken_;
    woken_ = false;
    return woken;
  }
  // Takes a pending wake-up without waiting.
  bool take();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace cantoria::platform
