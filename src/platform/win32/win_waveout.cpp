// Sound through waveOut. Each stream is a waveOut device whose finished
// buffers come back as the buffer-done message (0x3BD) to a message-only
// window of the user-interface thread: the message itself ends the window's
// wait, and its handling there posts AudioBlockDone. No thread of ours runs.
#include <windows.h>
// after windows.h, whose types it uses
#include <mmsystem.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/win32/win_ui_text.h"

namespace cantoria::platform {
namespace {

constexpr wchar_t kSoundWindowClass[] = L"CantoriaWaveDone";

class WaveStream;

// Finished buffers arrive here; the streams are found by their device so a
// message that comes after its stream closed is dropped unread.
class SoundWindow {
 public:
  SoundWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &SoundWindow::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSoundWindowClass;
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    hwnd_ = CreateWindowExW(0, kSoundWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~SoundWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }
  void add(HWAVEOUT device, WaveStream* stream) { streams_[device] = stream; }
  void remove(HWAVEOUT device) { streams_.erase(device); }

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
  std::map<HWAVEOUT, WaveStream*> streams_;
};

class WaveStream final : public AudioStream {
 public:
  WaveStream(EventQueue& events, Window& waker, SoundWindow& window, AudioFormat format)
      : events_(events), waker_(waker), window_(window), format_(format) {}

  ~WaveStream() override {
    if (!device_) return;
    waveOutReset(device_);
    for (auto& b : blocks_) waveOutUnprepareHeader(device_, &b->header, sizeof(WAVEHDR));
    blocks_.clear();
    window_.remove(device_);
    waveOutClose(device_);
  }

  // MMSYSERR_ALLOCATED: another program holds the device.
  bool open(UINT device_id, bool& busy) {
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = format_.channels;
    wf.nSamplesPerSec = format_.rate;
    wf.wBitsPerSample = format_.bits;
    wf.nBlockAlign = WORD(format_.channels * format_.bits / 8);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    const MMRESULT r = waveOutOpen(&device_, device_id, &wf, reinterpret_cast<DWORD_PTR>(window_.hwnd()), 0,
                                   CALLBACK_WINDOW);
    if (r != MMSYSERR_NOERROR) {
      device_ = nullptr;
      busy = r == MMSYSERR_ALLOCATED;
      return false;
    }
    window_.add(device_, this);
    return true;
  }

  bool write(const uint8_t* data, uint32_t size, uint32_t tag) override {
    auto block = std::make_unique<Block>();
    block->data.assign(data, data + size);
    block->tag = tag;
    block->header.lpData = reinterpret_cast<LPSTR>(block->data.data());
    block->header.dwBufferLength = size;
    if (waveOutPrepareHeader(device_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
    if (waveOutWrite(device_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
      waveOutUnprepareHeader(device_, &block->header, sizeof(WAVEHDR));
      return false;
    }
    blocks_.push_back(std::move(block));
    return true;
  }

  // Every buffer comes back marked done, each with its own message.
  void reset() override { waveOutReset(device_); }

  AudioFormat format() const override { return format_; }

  // The buffer-done message of one of our buffers.
  void done(WAVEHDR* header) {
    auto it =
        std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& b) { return &b->header == header; });
    if (it == blocks_.end()) return;
    const uint32_t tag = (*it)->tag;
    waveOutUnprepareHeader(device_, header, sizeof(WAVEHDR));
    blocks_.erase(it);
    post_blocks_done(events_, waker_, {tag});
  }

 private:
  struct Block {
    WAVEHDR header{};
    std::vector<uint8_t> data;
    uint32_t tag = 0;
  };

  EventQueue& events_;
  Window& waker_;
  SoundWindow& window_;
  const AudioFormat format_;
  HWAVEOUT device_ = nullptr;
  std::vector<std::unique_ptr<Block>> blocks_;
};

LRESULT CALLBACK SoundWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == MM_WOM_DONE) {
    auto* self = reinterpret_cast<SoundWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
      auto it = self->streams_.find(reinterpret_cast<HWAVEOUT>(wparam));
      if (it != self->streams_.end()) it->second->done(reinterpret_cast<WAVEHDR*>(lparam));
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The device whose name is the setting, else the first that contains it;
// the wave mapper (the user's default) when empty or when none matches.
UINT choose_device(std::string_view wanted_cp1252) {
  std::string wanted = lower(cp1252_to_utf8(wanted_cp1252));
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  while (!wanted.empty() && wanted.front() == ' ') wanted.erase(wanted.begin());
  if (wanted.empty()) return WAVE_MAPPER;
  const UINT count = waveOutGetNumDevs();
  UINT partial = WAVE_MAPPER;
  for (UINT i = 0; i < count; ++i) {
    WAVEOUTCAPSW caps{};
    if (waveOutGetDevCapsW(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    const std::string name = lower(win32::utf8_from_wide(caps.szPname));
    if (name == wanted) return i;
    if (partial == WAVE_MAPPER && name.find(wanted) != std::string::npos) partial = i;
  }
  return partial;
}

class WaveOutAudio final : public AudioOut {
 public:
  WaveOutAudio(EventQueue& events, Window& waker) : events_(events), waker_(waker) {}

  std::unique_ptr<AudioStream> open(const AudioFormat& format, std::string_view device_name) override {
    last_failure_ = AudioOpenFailure::NoDevice;
    if (format.channels < 1 || format.channels > 2 || (format.bits != 8 && format.bits != 16)) return nullptr;
    if (!window_.hwnd()) return nullptr;
    auto stream = std::make_unique<WaveStream>(events_, waker_, window_, format);
    bool busy = false;
    if (!stream->open(choose_device(device_name), busy)) {
      if (busy) last_failure_ = AudioOpenFailure::Busy;
      return nullptr;
    }
    return stream;
  }
  AudioOpenFailure last_open_failure() const override { return last_failure_; }

  bool usable() const { return window_.hwnd() != nullptr; }

 private:
  EventQueue& events_;
  Window& waker_;
  SoundWindow window_;
  AudioOpenFailure last_failure_ = AudioOpenFailure::NoDevice;
};

std::unique_ptr<AudioOut> create_waveout_audio(EventQueue& events, Window& waker, std::string& error) {
  if (waveOutGetNumDevs() == 0) {
    error = "no waveOut device";
    return nullptr;
  }
  auto audio = std::make_unique<WaveOutAudio>(events, waker);
  if (!audio->usable()) {
    error = "no window for the sound messages";
    return nullptr;
  }
  return audio;
}

}  // namespace

const AudioDriverDescriptor kWaveOutAudioDriver = {"waveout", create_waveout_audio};

}  // namespace cantoria::platform
