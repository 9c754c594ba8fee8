// Media players: sound and video files and network streams, one player per
// open device. Players are made by a media service, chosen like the audio
// drivers: CANTORIA_MEDIA names one ("mpv", "null"), else the first of the
// table that starts.
//
// Threads: every method is called on the user-interface thread. A player
// works on threads of its own and tells the program it has news only
// through MediaOptions::wake (any thread); the news itself is read by the
// next call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cantoria::platform {

class Clock;

enum class MediaMode { stopped, playing, paused };
enum class MediaOpenState { loading, ready, failed };

class MediaPlayer {
 public:
  virtual ~MediaPlayer() = default;
  // Starts loading a local file (native path) or a network address; the
  // player stays paused at the start once loaded. Follow with open_state().
  virtual void open(const std::string& address) = 0;
  virtual MediaOpenState open_state() = 0;
  // Plays from the position given (-1: from where it stands).
  virtual void play(int64_t from_ms) = 0;
  virtual void pause() = 0;
  // Halts where it is; play goes on from there.
  virtual void stop() = 0;
  // Moves there and halts.
  virtual void seek(int64_t ms) = 0;
  virtual int64_t position_ms() = 0;
  virtual int64_t length_ms() = 0;  // 0 while unknown
  virtual MediaMode mode() = 0;
  // 0 (silent) to 1000 (as recorded) for each channel.
  virtual void set_volume(int left, int right) = 0;
  // Shows the video inside the native window (Window::native_handle()).
  virtual bool embed(uintptr_t window) = 0;
};

struct MediaOptions {
  // No screen and no sound: the players decode and throw away.
  bool headless = false;
  // No window to show video in (a terminal): sound only, and never a window
  // or a drawing of the player's own on the terminal.
  bool sound_only = false;
  std::function<void()> wake;  // called from any thread when a player has news
};

class MediaService {
 public:
  virtual ~MediaService() = default;
  virtual const char* name() const = 0;
  // Null with a reason when no player can be made.
  virtual std::unique_ptr<MediaPlayer> create_player(std::string& error) = 0;
};

struct MediaDriverDescriptor {
  const char* name;
  std::unique_ptr<MediaService> (*create)(const MediaOptions& options, std::string& error);
};

// Defined at the bottom of each driver's file.
extern const MediaDriverDescriptor kMpvMediaDriver;
extern const MediaDriverDescriptor kNullMediaDriver;
#ifdef _WIN32
extern const MediaDriverDescriptor kMciMediaDriver;
#endif

// The service named by `names` (tried in order), else CANTORIA_MEDIA, else
// the table. Never null: the null service opens nothing.
std::unique_ptr<MediaService> make_media_service(const MediaOptions& options,
                                                 std::vector<std::string> names = {});

// A service whose players play nothing but keep the time as a real one
// would (every file lasts `length_ms`; files named "*missing*" fail to
// open) and write each call to `log`: for tests of what drives them. With
// a clock they keep its time (a virtual clock: a wait for the end of a file
// passes at once), else the real time.
std::unique_ptr<MediaService> make_recording_media_service(std::shared_ptr<std::vector<std::string>> log,
                                                           int64_t length_ms = 10000, Clock* clock = nullptr);

}  // namespace cantoria::platform
