// Media players on the system's Media Control Interface: each player is one
// MCI device opened through command strings under an alias of its own, as a
// script would drive it. MCI answers at once; nothing here runs on a thread.
#include <windows.h>
// after windows.h, whose types it uses
#include <mmsystem.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/media.h"
#include "platform/win32/win_ui_text.h"

namespace cantoria::platform {
namespace {

std::atomic<unsigned> next_alias{1};

class MciPlayer final : public MediaPlayer {
 public:
  explicit MciPlayer(bool muted) : alias_(L"cantoria_media" + std::to_wstring(next_alias++)), muted_(muted) {}
  ~MciPlayer() override { close(); }

  void open(const std::string& address) override {
    close();
    const std::wstring name = win32::wide_from_utf8(address);
    // Quotes cannot be escaped inside an MCI string: such a name cannot open.
    if (name.empty() || name.find(L'"') != std::wstring::npos) {
      state_ = MediaOpenState::failed;
      return;
    }
    bool ok = send(L"open \"" + name + L"\" type mpegvideo alias " + alias_);
    if (!ok) ok = send(L"open \"" + name + L"\" alias " + alias_);
    if (!ok) {
      state_ = MediaOpenState::failed;
      return;
    }
    opened_ = true;
    send(L"set " + alias_ + L" time format milliseconds");
    if (muted_) send(L"setaudio " + alias_ + L" off");
    state_ = MediaOpenState::ready;
  }

  MediaOpenState open_state() override { return state_; }

  void play(int64_t from_ms) override {
    if (!opened_) return;
    if (from_ms < 0 && seek_to_ >= 0) from_ms = seek_to_;
    seek_to_ = -1;
    if (from_ms >= 0)
      send(L"play " + alias_ + L" from " + std::to_wstring(from_ms));
    else
      send(L"play " + alias_);
  }
  void pause() override {
    if (opened_ && seek_to_ < 0) send(L"pause " + alias_);
  }
  void stop() override {
    // A stopped MCI device may return to the start; pausing keeps the place.
    if (opened_ && !send(L"pause " + alias_)) send(L"stop " + alias_);
  }
  void seek(int64_t ms) override {
    if (!opened_) return;
    ms = ms < 0 ? 0 : ms;
    seek_to_ = -1;
    // Some devices cannot seek while stopped: the place is kept and the
    // next play starts there.
    if (!send(L"seek " + alias_ + L" to " + std::to_wstring(ms))) {
      send(L"stop " + alias_);
      seek_to_ = ms;
    }
  }
  int64_t position_ms() override { return seek_to_ >= 0 ? seek_to_ : number(L"position"); }
  int64_t length_ms() override { return number(L"length"); }
  MediaMode mode() override {
    std::wstring answer;
    if (!opened_ || !send(L"status " + alias_ + L" mode", &answer)) return MediaMode::stopped;
    if (answer == L"playing" || answer == L"seeking") return MediaMode::playing;
    if (answer == L"paused") return MediaMode::paused;
    return MediaMode::stopped;
  }
  void set_volume(int left, int right) override {
    if (!opened_ || muted_) return;
    send(L"setaudio " + alias_ + L" left volume to " + std::to_wstring(left));
    send(L"setaudio " + alias_ + L" right volume to " + std::to_wstring(right));
  }
  bool embed(uintptr_t window) override {
    return opened_ && send(L"window " + alias_ + L" handle " + std::to_wstring(window));
  }

 private:
  bool send(const std::wstring& command, std::wstring* answer = nullptr) {
    wchar_t buffer[1024] = {};
    const MCIERROR r = mciSendStringW(command.c_str(), buffer, 1024, nullptr);
    if (answer) *answer = buffer;
    return r == 0;
  }
  int64_t number(const wchar_t* item) {
    std::wstring answer;
    if (!opened_ || !send(L"status " + alias_ + L" " + item, &answer)) return 0;
    return std::wcstoll(answer.c_str(), nullptr, 10);
  }
  void close() {
    if (opened_) send(L"close " + alias_);
    opened_ = false;
    seek_to_ = -1;
    state_ = MediaOpenState::loading;
  }

  std::wstring alias_;
  bool muted_;
  bool opened_ = false;
  int64_t seek_to_ = -1;  // a place the device could not seek to, kept for play
  MediaOpenState state_ = MediaOpenState::loading;
};

class MciService final : public MediaService {
 public:
  explicit MciService(bool muted) : muted_(muted) {}
  const char* name() const override { return "mci"; }
  std::unique_ptr<MediaPlayer> create_player(std::string&) override {
    return std::make_unique<MciPlayer>(muted_);
  }

 private:
  bool muted_;
};

std::unique_ptr<MediaService> create_mci(const MediaOptions& options, std::string&) {
  return std::make_unique<MciService>(options.headless);
}

}  // namespace

const MediaDriverDescriptor kMciMediaDriver = {"mci", create_mci};

}  // namespace cantoria::platform
