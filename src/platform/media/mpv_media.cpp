// Media players on libmpv: one mpv instance per open device, loaded paused,
// kept open at the end (so "stopped at the end" is a state, not a vanished
// player), with keys left to the console window even when the video is
// drawn inside it.
#if defined(CANTORIA_HAVE_MPV)
#include <mpv/client.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/media.h"
#include "platform/shared_library.h"

namespace cantoria::platform {
namespace {

// libmpv's functions, bound when the first player is made.
struct MpvLibrary {
  decltype(&::mpv_command) command;
  decltype(&::mpv_create) create;
  decltype(&::mpv_free) free;
  decltype(&::mpv_get_property) get_property;
  decltype(&::mpv_get_property_string) get_property_string;
  decltype(&::mpv_initialize) initialize;
  decltype(&::mpv_set_option_string) set_option_string;
  decltype(&::mpv_set_property) set_property;
  decltype(&::mpv_set_property_string) set_property_string;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
  decltype(&::mpv_terminate_destroy) terminate_destroy;
  decltype(&::mpv_wait_event) wait_event;
};
const MpvLibrary* mpv = nullptr;  // set once the library is open

// Opened with the first player; a failure is kept, so later players fail
// alike without trying again.
bool load_mpv(std::string& error) {
  static std::string failure;
  static const MpvLibrary* loaded = []() -> const MpvLibrary* {
    static MpvLibrary l;
    static std::unique_ptr<SharedLibrary> library = load_shared_library(CANTORIA_MPV_LIBRARY, failure);
    const bool bound = library != nullptr && bind_function(*library, "mpv_command", l.command, failure) &&
                       bind_function(*library, "mpv_create", l.create, failure) &&
                       bind_function(*library, "mpv_free", l.free, failure) &&
                       bind_function(*library, "mpv_get_property", l.get_property, failure) &&
                       bind_function(*library, "mpv_get_property_string", l.get_property_string, failure) &&
                       bind_function(*library, "mpv_initialize", l.initialize, failure) &&
                       bind_function(*library, "mpv_set_option_string", l.set_option_string, failure) &&
                       bind_function(*library, "mpv_set_property", l.set_property, failure) &&
                       bind_function(*library, "mpv_set_property_string", l.set_property_string, failure) &&
                       bind_function(*library, "mpv_set_wakeup_callback", l.set_wakeup_callback, failure) &&
                       bind_function(*library, "mpv_terminate_destroy", l.terminate_destroy, failure) &&
                       bind_function(*library, "mpv_wait_event", l.wait_event, failure);
    return bound ? &l : nullptr;
  }();
  mpv = loaded;
  error = failure;
  return loaded != nullptr;
}

class MpvPlayer final : public MediaPlayer {
 public:
  MpvPlayer(mpv_handle* handle, const MediaOptions& options) : h_(handle), options_(options) {
    mpv->set_wakeup_callback(h_, &MpvPlayer::on_wakeup, this);
  }
  ~MpvPlayer() override {
    mpv->set_wakeup_callback(h_, nullptr, nullptr);
    mpv->terminate_destroy(h_);
  }

  void open(const std::string& address) override {
    const char* cmd[] = {"loadfile", address.c_str(), nullptr};
    state_ = mpv->command(h_, cmd) < 0 ? MediaOpenState::failed : MediaOpenState::loading;
  }

  MediaOpenState open_state() override {
    drain();
    return state_;
  }

  void play(int64_t from_ms) override {
    drain();
    if (from_ms >= 0) seek_to(from_ms);
    set_flag("pause", false);
    stopped_ = false;
    held_at_seek_ = false;
  }

  void pause() override {
    set_flag("pause", true);
    stopped_ = false;
  }

  void stop() override {
    set_flag("pause", true);
    stopped_ = true;
  }

  void seek(int64_t ms) override {
    set_flag("pause", true);
    seek_to(ms);
    stopped_ = true;
    held_at_seek_ = true;
  }

  int64_t position_ms() override {
    drain();
    // Halted by a seek, it stands where it was sent, whatever mpv's clock
    // says while it is still getting there.
    if (pending_seek_ >= 0 || held_at_seek_) return seek_target_;
    return seconds_property("time-pos");
  }

  int64_t length_ms() override {
    drain();
    return seconds_property("duration");
  }

  MediaMode mode() override {
    drain();
    if (state_ != MediaOpenState::ready || stopped_ || flag("eof-reached") || flag("idle-active"))
      return MediaMode::stopped;
    return flag("pause") ? MediaMode::paused : MediaMode::playing;
  }

  void set_volume(int left, int right) override {
    if (left == 1000 && right == 1000) {
      mpv->set_property_string(h_, "af", "");
      return;
    }
    // Upmixed to two channels first, so a mono file has a right channel too.
    char filter[160];
    std::snprintf(filter, sizeof filter,
                  "lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=%.3f*c0|c1=%.3f*c1]", left / 1000.0,
                  right / 1000.0);
    mpv->set_property_string(h_, "af", filter);
  }

  bool embed(uintptr_t window) override {
    if (options_.headless) return true;
    int64_t wid = static_cast<int64_t>(window);
    if (mpv->set_property(h_, "wid", MPV_FORMAT_INT64, &wid) < 0) return false;
    // The video output takes the new window when it is made again.
    char* vid = mpv->get_property_string(h_, "vid");
    const std::string track = vid ? vid : "auto";
    if (vid) mpv->free(vid);
    mpv->set_property_string(h_, "vid", "no");
    mpv->set_property_string(h_, "vid", track == "no" ? "auto" : track.c_str());
    return true;
  }

 private:
  static void on_wakeup(void* self) {
    auto* player = static_cast<MpvPlayer*>(self);
    if (player->options_.wake) player->options_.wake();
  }

  void drain() {
    for (;;) {
      const mpv_event* e = mpv->wait_event(h_, 0);
      if (e->event_id == MPV_EVENT_NONE) break;
      switch (e->event_id) {
        case MPV_EVENT_FILE_LOADED:
          state_ = MediaOpenState::ready;
          break;
        case MPV_EVENT_END_FILE:
          if (state_ == MediaOpenState::loading) state_ = MediaOpenState::failed;
          break;
        case MPV_EVENT_SEEK:
          seek_started_ = true;
          break;
        case MPV_EVENT_PLAYBACK_RESTART:
          // Only the restart after our seek ends it; an earlier one may
          // still be queued when we ask.
          if (seek_started_) pending_seek_ = -1;
          seek_started_ = false;
          break;
        case MPV_EVENT_SHUTDOWN:
          state_ = MediaOpenState::failed;
          break;
        default:
          break;
      }
    }
  }

  void seek_to(int64_t ms) {
    if (ms < 0) ms = 0;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", ms / 1000.0);
    drain();
    const char* cmd[] = {"seek", seconds, "absolute+exact", nullptr};
    seek_target_ = ms;
    if (mpv->command(h_, cmd) >= 0) {
      pending_seek_ = ms;
      seek_started_ = false;
    }
  }

  void set_flag(const char* name, bool on) {
    int value = on ? 1 : 0;
    mpv->set_property(h_, name, MPV_FORMAT_FLAG, &value);
  }

  bool flag(const char* name) {
    int value = 0;
    return mpv->get_property(h_, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
  }

  int64_t seconds_property(const char* name) {
    double seconds = 0;
    if (mpv->get_property(h_, name, MPV_FORMAT_DOUBLE, &seconds) < 0 || !(seconds > 0)) return 0;
    return static_cast<int64_t>(seconds * 1000.0 + 0.5);
  }

  mpv_handle* h_;
  MediaOptions options_;
  MediaOpenState state_ = MediaOpenState::failed;
  bool stopped_ = true;
  int64_t pending_seek_ = -1;  // where a seek goes until it has arrived
  bool seek_started_ = false;
  bool held_at_seek_ = false;
  int64_t seek_target_ = 0;
};

class MpvService final : public MediaService {
 public:
  explicit MpvService(const MediaOptions& options) : options_(options) {}
  const char* name() const override { return "mpv"; }

  std::unique_ptr<MediaPlayer> create_player(std::string& error) override {
    if (!load_mpv(error)) return nullptr;
    mpv_handle* h = mpv->create();
    if (!h) {
      error = "mpv could not be started";
      return nullptr;
    }
    struct Option {
      const char* name;
      const char* value;
    };
    static const Option kCommon[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"input-vo-keyboard", "no"},
        {"input-default-bindings", "no"},
        {"osc", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"force-window", "no"},
        {"audio-display", "no"},
        // No probing of the graphics drivers' decoders: it only costs time
        // and noise where there are none (a virtual display).
        {"gpu-hwdec-interop", "no"},
    };
    for (const Option& o : kCommon) mpv->set_option_string(h, o.name, o.value);
    if (options_.headless) {
      mpv->set_option_string(h, "vo", "null");
      mpv->set_option_string(h, "ao", "null");
    } else if (options_.sound_only) {
      mpv->set_option_string(h, "vo", "null");
      mpv->set_option_string(h, "input-terminal", "no");
    } else {
      // Video is drawn inside our X window, so only outputs that can embed
      // there. Left to its own probing the player tries a console (DRM)
      // output that closes descriptor 0 on its way out, later cutting
      // whichever connection holds that number, and may pick an SDL output
      // that would share our own SDL state. A software renderer (virtual
      // displays, machines without a graphics driver) is accepted as is.
      mpv->set_option_string(h, "vo", "gpu,xv,x11");
      // Without a sound device the picture still plays, on the clock of a
      // silent output, instead of the file ending at once.
      mpv->set_option_string(h, "ao", "pipewire,pulse,alsa,jack,null");
      mpv->set_option_string(h, "gpu-context", "x11egl");
      mpv->set_option_string(h, "gpu-sw", "yes");
    }
    if (mpv->initialize(h) < 0) {
      mpv->terminate_destroy(h);
      error = "mpv could not be initialised";
      return nullptr;
    }
    return std::make_unique<MpvPlayer>(h, options_);
  }

 private:
  MediaOptions options_;
};

std::unique_ptr<MediaService> create_mpv(const MediaOptions& options, std::string&) {
  return std::make_unique<MpvService>(options);
}

}  // namespace

const MediaDriverDescriptor kMpvMediaDriver = {"mpv", create_mpv};

}  // namespace cantoria::platform

#endif  // CANTORIA_HAVE_MPV
