// Real sound through SDL2 audio.
//
// The device pulls samples on SDL's audio thread. That thread only copies
// queued blocks into the device buffer and, for each block it finishes,
// posts AudioBlockDone and wakes the window; it never touches the runtime.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "text/encoding.h"

namespace cantoria::platform {
namespace {

// Device buffer of about 12 ms or less: a queued block reaches the
// loudspeaker within the buffer time plus the driver's own latency, and key
// echo must feel immediate (25 ms at most).
constexpr double kDeviceBufferSeconds = 0.012;

Uint16 device_buffer_frames(uint32_t rate) {
  const double wanted = rate * kDeviceBufferSeconds;
  Uint16 frames = 64;
  while (frames * 2 <= wanted && frames < 4096) frames = Uint16(frames * 2);
  return frames;
}

std::string trim_lower(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  std::string out(s.substr(b, e - b));
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The output device whose name matches the setting (trimmed, without regard
// to case); failing an exact match, the first whose name contains it. Empty:
// the default device.
std::string choose_device(std::string_view wanted_cp1252) {
  const std::string wanted = trim_lower(cp1252_to_utf8(wanted_cp1252));
  if (wanted.empty()) return {};
  const int count = SDL_GetNumAudioDevices(0);
  std::string partial;
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (!name) continue;
    const std::string candidate = trim_lower(name);
    if (candidate == wanted) return name;
    if (partial.empty() && candidate.find(wanted) != std::string::npos) partial = name;
  }
  return partial;
}

// SDL says only in words why a device did not open. The drivers that open
// the hardware itself (ALSA, OSS) pass on the system's EBUSY text when
// another program holds the device; a sound server mixes every client and
// never reports it.
bool reports_busy(const char* error) {
  if (!error) return false;
  const std::string text = trim_lower(error);
  return text.find("busy") != std::string::npos ||
         text.find(trim_lower(std::strerror(EBUSY))) != std::string::npos;
}

class SdlStream final : public AudioStream {
 public:
  SdlStream(EventQueue& events, Window& waker, AudioFormat format)
      : events_(events), waker_(waker), format_(format) {}

  ~SdlStream() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the callback to return
  }

  bool open(const std::string& device_name) {
    SDL_AudioSpec want{};
    want.freq = int(format_.rate);
    want.format = format_.bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
    want.channels = Uint8(format_.channels);
    want.samples = device_buffer_frames(format_.rate);
    want.callback = &SdlStream::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(device_name.empty() ? nullptr : device_name.c_str(), 0, &want, &have, 0);
    if (device_ == 0) return false;
    silence_ = have.silence;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  bool write(const uint8_t* data, uint32_t size, uint32_t tag) override {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back({std::vector<uint8_t>(data, data + size), tag});
    return true;
  }

  void reset() override {
    std::vector<uint32_t> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Block& b : blocks_) dropped.push_back(b.tag);
      blocks_.clear();
      offset_ = 0;
    }
    post(dropped);
  }

  AudioFormat format() const override { return format_; }

 private:
  struct Block {
    std::vector<uint8_t> data;
    uint32_t tag;
  };

  void post(const std::vector<uint32_t>& tags) { post_blocks_done(events_, waker_, tags); }

  // SDL's audio thread.
  static void callback(void* userdata, Uint8* out, int length) {
    auto* self = static_cast<SdlStream*>(userdata);
    std::vector<uint32_t> finished;
    size_t filled = 0;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      while (filled < size_t(length) && !self->blocks_.empty()) {
        Block& b = self->blocks_.front();
        const size_t n = std::min(size_t(length) - filled, b.data.size() - self->offset_);
        std::memcpy(out + filled, b.data.data() + self->offset_, n);
        filled += n;
        self->offset_ += n;
        if (self->offset_ >= b.data.size()) {
          finished.push_back(b.tag);
          self->blocks_.pop_front();
          self->offset_ = 0;
        }
      }
    }
    if (filled < size_t(length)) std::memset(out + filled, self->silence_, size_t(length) - filled);
    self->post(finished);
  }

  EventQueue& events_;
  Window& waker_;
  const AudioFormat format_;
  SDL_AudioDeviceID device_ = 0;
  Uint8 silence_ = 0;

  // Shared with SDL's audio thread.
  std::mutex mutex_;
  std::deque<Block> blocks_;
  size_t offset_ = 0;  // bytes of the front block already played
};

class SdlAudio final : public AudioOut {
 public:
  SdlAudio(EventQueue& events, Window& waker) : events_(events), waker_(waker) {}
  ~SdlAudio() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

  std::unique_ptr<AudioStream> open(const AudioFormat& format, std::string_view device_name) override {
    last_failure_ = AudioOpenFailure::NoDevice;
    if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16)) return nullptr;
    auto stream = std::make_unique<SdlStream>(events_, waker_, format);
    if (!stream->open(choose_device(device_name))) {
      if (reports_busy(SDL_GetError())) last_failure_ = AudioOpenFailure::Busy;
      return nullptr;
    }
    return stream;
  }
  AudioOpenFailure last_open_failure() const override { return last_failure_; }

 private:
  EventQueue& events_;
  Window& waker_;
  AudioOpenFailure last_failure_ = AudioOpenFailure::NoDevice;
};

}  // namespace

namespace {

std::unique_ptr<AudioOut> create_sdl_audio(EventQueue& events, Window& waker, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  if (SDL_GetNumAudioDevices(0) == 0) {
    error = reinterpret_cast<const char*>(u8"nenhum dispositivo de saída de som");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<SdlAudio>(events, waker);
}

}  // namespace

const AudioDriverDescriptor kSdlAudioDriver = {"sdl", create_sdl_audio};

}  // namespace cantoria::platform
