#include "platform/headless/headless_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backend.h"
#include "platform/headless/headless.h"

namespace cantoria::platform {
namespace {

uint64_t steady_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

uint64_t bytes_per_second(const AudioFormat& f) {
  return std::max<uint64_t>(1, uint64_t(f.rate) * f.channels * std::max<uint16_t>(1, f.bits / 8));
}

class Sink;

class Stream final : public AudioStream {
 public:
  Stream(Sink& sink, int id, AudioFormat format) : sink_(sink), id_(id), format_(format) {}
  ~Stream() override;
  bool write(const uint8_t* data, uint32_t size, uint32_t tag) override;
  void reset() override;
  AudioFormat format() const override { return format_; }

 private:
  Sink& sink_;
  int id_;
  AudioFormat format_;
};

// Blocks drain by the headless clock: the window's wait calls the sink's
// time listener, which posts AudioBlockDone for every block whose time has
// passed and answers the next block's end, which bounds the wait. With the
// virtual clock a run is repeatable to the millisecond; no thread is needed.
struct SinkCore {
  SinkCore(EventQueue& e, Window& w, Clock& c) : events(e), waker(w), clock(c) {}

  EventQueue& events;
  Window& waker;
  Clock& clock;

  // Tests may look at the capture from another thread; the rest is used on
  // the user-interface thread.
  mutable std::mutex mutex;
  bool closed = false;
  std::vector<CapturedBlock> blocks;
  struct Pending {
    int stream;
    size_t block;
    uint32_t tag;
    uint64_t end_us;
  };
  std::deque<Pending> pending;
  std::vector<std::string> devices;
  std::map<int, uint64_t> stream_end_us;
  int last_stream_id = 0;
  bool fail_open = false;
  int busy_opens = 0;  // opens still to find the device held elsewhere
  AudioOpenFailure last_failure = AudioOpenFailure::NoDevice;
  bool fail_write = false;
  bool held = false;
  bool capture = true;
  int blocks_until_lost = -1;  // the device goes away after this many more blocks
  bool lost = false;           // gone: blocks in flight never come back

  void post(const std::vector<uint32_t>& tags) { post_blocks_done(events, waker, tags); }

  // Posts what has finished by now_ms; returns the next end in ms.
  uint64_t drain(uint64_t now_ms) {
    std::vector<uint32_t> done;
    uint64_t next = kNoDeadline;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (closed || lost) return kNoDeadline;
      const uint64_t now_us = now_ms * 1000;
      if (!held) {
        std::erase_if(pending, [&](const Pending& p) {
          if (p.end_us > now_us) return false;
          done.push_back(p.tag);
          return true;
        });
        for (const Pending& p : pending) next = std::min(next, (p.end_us + 999) / 1000);
      }
    }
    post(done);
    return next;
  }
};

class Sink final : public HeadlessAudio {
 public:
  Sink(EventQueue& events, Window& waker, Clock& clock)
      : core_(std::make_shared<SinkCore>(events, waker, clock)) {
    if (auto* headless = dynamic_cast<HeadlessClock*>(&clock)) {
      device_clock_ = headless;
      std::shared_ptr<SinkCore> core = core_;
      headless->add_listener([core](uint64_t now_ms) { return core->drain(now_ms); });
    }
  }

  // The clock may already be gone (the platform drops it first), so the
  // listener is not removed; it finds the core closed and does nothing.
  ~Sink() override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->closed = true;
  }

  std::unique_ptr<AudioStream> open(const AudioFormat& format, std::string_view device_name) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->devices.emplace_back(device_name);
    core_->last_failure = AudioOpenFailure::NoDevice;
    if (core_->fail_open || core_->lost) return nullptr;
    if (core_->busy_opens > 0) {
      --core_->busy_opens;
      core_->last_failure = AudioOpenFailure::Busy;
      return nullptr;
    }
    return std::make_unique<Stream>(*this, ++core_->last_stream_id, format);
  }

  bool write(int stream, const AudioFormat& format, const uint8_t* data, uint32_t size, uint32_t tag) {
    // A device keeps its own time: a jump of the program's clock does not
    // change how long its sound lasts.
    const uint64_t now_ms = device_clock_ ? device_clock_->device_ms() : core_->clock.now_ms();
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->fail_write || core_->lost) return false;
      if (core_->blocks_until_lost >= 0 && core_->blocks_until_lost-- == 0) {
        core_->lost = true;
        return false;
      }
      size_t index = SIZE_MAX;
      if (core_->capture) {
        CapturedBlock block;
        block.format = format;
        block.data.assign(data, data + size);
        block.tag = tag;
        block.written_ns = steady_ns();
        core_->blocks.push_back(std::move(block));
        index = core_->blocks.size() - 1;
      }
      uint64_t& end = core_->stream_end_us[stream];
      end = std::max(end, now_ms * 1000) + uint64_t(size) * 1000000 / bytes_per_second(format);
      core_->pending.push_back({stream, index, tag, end});
    }
    // The window's next wait asks the listener for the new deadline.
    return true;
  }

  void reset(int stream) {
    std::vector<uint32_t> dropped;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->lost) return;  // nothing answers any more
      std::erase_if(core_->pending, [&](const SinkCore::Pending& p) {
        if (p.stream != stream) return false;
        if (p.block < core_->blocks.size()) core_->blocks[p.block].dropped = true;
        dropped.push_back(p.tag);
        return true;
      });
      core_->stream_end_us.erase(stream);
    }
    core_->post(dropped);
  }

  void forget(int stream) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    std::erase_if(core_->pending, [stream](const SinkCore::Pending& p) { return p.stream == stream; });
    core_->stream_end_us.erase(stream);
  }

  std::vector<CapturedBlock> captured() const override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->blocks;
  }
  void clear_captured() override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->blocks.clear();
    for (SinkCore::Pending& p : core_->pending) p.block = SIZE_MAX;
  }
  std::vector<std::string> opened_devices() const override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->devices;
  }

  bool write_wav(const std::string& path) const override;

  void set_fail_open(bool fail) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->fail_open = fail;
  }
  void set_busy_opens(int n) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->busy_opens = std::max(0, n);
  }
  AudioOpenFailure last_open_failure() const override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->last_failure;
  }
  void set_fail_write(bool fail) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->fail_write = fail;
  }
  void set_capture(bool capture) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->capture = capture;
  }
  void lose_device_after(int n) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->blocks_until_lost = n;
    if (n == 0) {
      core_->lost = true;
      core_->blocks_until_lost = -1;
    }
  }
  void set_held(bool held) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->held = held;
  }
  void finish_blocks(int n) override {
    std::vector<uint32_t> done;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      while (n-- > 0 && !core_->pending.empty()) {
        done.push_back(core_->pending.front().tag);
        core_->pending.pop_front();
      }
    }
    core_->post(done);
  }

 private:
  std::shared_ptr<SinkCore> core_;
  HeadlessClock* device_clock_ = nullptr;
};

bool Sink::write_wav(const std::string& path) const {
  const std::vector<CapturedBlock> blocks = captured();
  if (blocks.empty()) return false;
  const AudioFormat f = blocks.front().format;
  std::vector<uint8_t> data;
  for (const CapturedBlock& b : blocks)
    if (b.format == f) data.insert(data.end(), b.data.begin(), b.data.end());
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
  auto put32 = [&h](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
  };
  auto put16 = [&h](int at, uint16_t v) {
    h[at] = uint8_t(v);
    h[at + 1] = uint8_t(v >> 8);
  };
  const uint16_t align = uint16_t(f.channels * (f.bits / 8));
  put32(4, uint32_t(data.size() + 36));
  put16(22, f.channels);
  put32(24, f.rate);
  put32(28, f.rate * align);
  put16(32, align);
  put16(34, f.bits);
  std::memcpy(h + 36, "data", 4);
  put32(40, uint32_t(data.size()));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool ok = std::fwrite(h, 1, sizeof h, out) == sizeof h;
  ok = ok && std::fwrite(data.data(), 1, data.size(), out) == data.size();
  return std::fclose(out) == 0 && ok;
}

Stream::~Stream() {
  sink_.forget(id_);
}
bool Stream::write(const uint8_t* data, uint32_t size, uint32_t tag) {
  return sink_.write(id_, format_, data, size, tag);
}
void Stream::reset() {
  sink_.reset(id_);
}

}  // namespace

std::unique_ptr<AudioOut> create_headless_audio(EventQueue& events, Window& waker, Clock& clock) {
  return std::make_unique<Sink>(events, waker, clock);
}

}  // namespace cantoria::platform
