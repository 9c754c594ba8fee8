// The headless audio sink: plays nothing, lets queued blocks drain by the
// clock's elapsed time (bytes per second of their format), and records every
// block it was given so tests and the runner can see what would have been
// heard. Tests reach it by casting Platform::audio.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace cantoria::platform {

struct CapturedBlock {
  AudioFormat format;
  std::vector<uint8_t> data;
  uint32_t tag = 0;
  uint64_t written_ns = 0;  // steady clock, for latency measurements
  bool dropped = false;     // cut off by a reset before it finished
};

class HeadlessAudio : public AudioOut {
 public:
  // Every block written so far, in order.
  virtual std::vector<CapturedBlock> captured() const = 0;
  virtual void clear_captured() = 0;
  // Writes the captured blocks of the first block's format, in order, as one
  // canonical WAV file. False when nothing was captured or the file fails.
  virtual bool write_wav(const std::string& path) const = 0;
  // Names of the devices open() was asked for, in order ("" the default).
  virtual std::vector<std::string> opened_devices() const = 0;

  // Off: blocks still take their time but are not kept (long runs, where
  // the capture would grow without end). On by default.
  virtual void set_capture(bool capture) = 0;

  // Fault and timing switches for tests.
  virtual void set_fail_open(bool fail) = 0;  // open() finds no device
  // The next n opens find the device held by another program.
  virtual void set_busy_opens(int n) = 0;
  virtual void set_fail_write(bool fail) = 0;  // write() refuses blocks
  // The device goes away after n more blocks (0: now): blocks in flight
  // never come back, and writes and opens fail from then on.
  virtual void lose_device_after(int n) = 0;
  // Held: blocks never finish by themselves; finish_blocks ends the oldest n.
  virtual void set_held(bool held) = 0;
  virtual void finish_blocks(int n) = 0;
};

}  // namespace cantoria::platform
