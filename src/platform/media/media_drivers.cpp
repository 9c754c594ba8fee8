// The table of media services, the choice among them, the null service and
// the recording one tests drive.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/media.h"

namespace cantoria::platform {
namespace {

const MediaDriverDescriptor* const kMediaDrivers[] = {
#ifdef _WIN32
    &kMciMediaDriver,
#endif
#if defined(CANTORIA_HAVE_MPV)
    &kMpvMediaDriver,
#endif
    &kNullMediaDriver,
};

class NullMediaService final : public MediaService {
 public:
  const char* name() const override { return "null"; }
  std::unique_ptr<MediaPlayer> create_player(std::string& error) override {
    error = "no media player on this system";
    return nullptr;
  }
};

std::unique_ptr<MediaService> create_null(const MediaOptions&, std::string&) {
  return std::make_unique<NullMediaService>();
}

// Time passes as on a real player, so a waiting loop over it ends.
class RecordingPlayer final : public MediaPlayer {
 public:
  RecordingPlayer(std::shared_ptr<std::vector<std::string>> log, int64_t length, Clock* clock)
      : log_(std::move(log)), length_(length), clock_(clock) {}
  ~RecordingPlayer() override { note("destroy"); }

  void open(const std::string& address) override {
    note("open " + address);
    state_ = address.find("missing") == std::string::npos ? MediaOpenState::ready : MediaOpenState::failed;
  }
  MediaOpenState open_state() override { return state_; }
  void play(int64_t from_ms) override {
    note("play " + std::to_string(from_ms));
    if (from_ms >= 0)
      base_ = from_ms;
    else
      base_ = position_ms();
    started_ = now();
    mode_ = MediaMode::playing;
  }
  void pause() override {
    note("pause");
    halt(MediaMode::paused);
  }
  void stop() override {
    note("stop");
    halt(MediaMode::stopped);
  }
  void seek(int64_t ms) override {
    note("seek " + std::to_string(ms));
    base_ = ms < 0 ? 0 : (ms > length_ ? length_ : ms);
    mode_ = MediaMode::stopped;
  }
  int64_t position_ms() override {
    if (mode_ != MediaMode::playing) return base_;
    const int64_t at = base_ + (now() - started_);
    if (at < length_) return at;
    base_ = length_;
    mode_ = MediaMode::stopped;
    return length_;
  }
  int64_t length_ms() override { return length_; }
  MediaMode mode() override {
    position_ms();
    return mode_;
  }
  void set_volume(int left, int right) override {
    note("volume " + std::to_string(left) + " " + std::to_string(right));
  }
  bool embed(uintptr_t window) override {
    note("embed " + std::to_string(window));
    return true;
  }

 private:
  int64_t now() const {
    if (clock_) return static_cast<int64_t>(clock_->now_ms());
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void halt(MediaMode mode) {
    base_ = position_ms();
    mode_ = mode;
  }
  void note(const std::string& line) {
    if (log_) log_->push_back(line);
  }

  std::shared_ptr<std::vector<std::string>> log_;
  int64_t length_;
  Clock* clock_;
  MediaOpenState state_ = MediaOpenState::loading;
  MediaMode mode_ = MediaMode::stopped;
  int64_t base_ = 0, started_ = 0;
};

class RecordingMediaService final : public MediaService {
 public:
  RecordingMediaService(std::shared_ptr<std::vector<std::string>> log, int64_t length, Clock* clock)
      : log_(std::move(log)), length_(length), clock_(clock) {}
  const char* name() const override { return "recording"; }
  std::unique_ptr<MediaPlayer> create_player(std::string&) override {
    return std::make_unique<RecordingPlayer>(log_, length_, clock_);
  }

 private:
  std::shared_ptr<std::vector<std::string>> log_;
  int64_t length_;
  Clock* clock_;
};

}  // namespace

const MediaDriverDescriptor kNullMediaDriver = {"null", create_null};

std::unique_ptr<MediaService> make_media_service(const MediaOptions& options,
                                                 std::vector<std::string> names) {
  if (names.empty()) names = names_from_environment("CANTORIA_MEDIA");
  if (names.empty())
    for (const MediaDriverDescriptor* d : kMediaDrivers) names.push_back(d->name);
  for (const std::string& name : names) {
    for (const MediaDriverDescriptor* d : kMediaDrivers) {
      if (name != d->name) continue;
      std::string error;
      if (auto service = d->create(options, error)) return service;
    }
  }
  return std::make_unique<NullMediaService>();
}

std::unique_ptr<MediaService> make_recording_media_service(std::shared_ptr<std::vector<std::string>> log,
                                                           int64_t length_ms, Clock* clock) {
  return std::make_unique<RecordingMediaService>(std::move(log), length_ms, clock);
}

}  // namespace cantoria::platform
