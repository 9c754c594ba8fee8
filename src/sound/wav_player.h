// The WAV player: every sound that is not an external speech server goes
// through here (recorded letters and messages, number words, the diphone
// voice, the built-in synthesiser, clicks and tones).
//
// Blocks are queued to the platform's audio stream through a ring of
// buffers (16 of 8192 bytes; the build variant may shape it otherwise). The player returns as soon as a block
// is queued; the backend posts AudioBlockDone when a block has been played and the console's pump hands it to
// wav_block_done, so the queued count only changes while some wait pumps. Every wait here pumps and is cut
// short by a key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/build_variant.h"
#include "platform/platform.h"
#include "sound/wav_format.h"

namespace cantoria {

struct SoundRuntime;

// The most buffers a ring may have.
inline constexpr int kWavRingSize = 16;
inline constexpr uint32_t kWavBlockSize = 8192;
// Between 8193 and 8447 bytes left, a file is read in a block of this size
// so that its last block is never shorter than 257 bytes.
inline constexpr uint32_t kWavShortenedBlock = 7936;
// Short 8-bit mono blocks are padded with silence up to this size.
inline constexpr uint32_t kWavMinimumBlock = 256;

// Results of the playing operations besides 0 (played or queued).
inline constexpr int kWavBadFile = -1;  // missing, not RIFF/WAVE, truncated
inline constexpr int kWavNoDevice = 2;  // no sound device can play the format

struct WavPlayerState {
  // Settings. fast_sound and cut_speech follow the speed settings; callers
  // that must play a sound unchanged turn them off and restore them.
  bool stop_on_key = true;  // a waiting key stops playing
  bool wait_at_end = true;  // wav_play_file returns when the sound ended
  bool fast_sound = false;  // every block at 1.5 times its rate
  bool cut_speech = false;  // pitch-period cutting of mono sound
  std::string device_name;  // SAIDADEAUDIO; empty: the default device

  // User-interface thread only (the done handler runs inside the pumps).
  std::vector<uint8_t> ring;                   // buffers * block bytes of the variant's ring
  int ring_last = 0;                           // ring number (1..16) of the buffer used last
  int queued = 0;                              // buffers handed to the device and not yet done
  std::array<bool, kWavRingSize> in_flight{};  // per ring buffer: handed over, not yet done
  uint32_t generation = 0;                     // raised by every reset; old done reports are ignored
  std::unique_ptr<platform::AudioStream> stream;
  platform::AudioFormat open_format;
  bool handler_installed = false;
  bool no_device_reported = false;  // "no sound device" said once on stderr
  std::string pending_notice;       // Windows-1252; see sound_take_notice
  // When the device should have played every queued block (program clock);
  // long past it with blocks still out, the device is taken as gone.
  uint64_t heard_by_ms = 0;
};

// How long past the end of the queued sound the player waits for the device
// to return its blocks before it gives the device up.
inline constexpr uint64_t kWavDeviceGoneMs = 3000;

// Plays a WAV file (a Windows-style path is accepted). Prefers the file's
// "rapido\" version under cut speech. With wait_at_end, returns when the
// sound has finished or a key cut it short. 0, kWavBadFile or a device code.
int wav_play_file(SoundRuntime& rt, std::string_view path);

// Queues the samples of an in-memory WAV image ("RIFF", "fmt " at offset 12,
// chunks walked to "data"); returns at once. The size bounds every read.
int wav_play_image(SoundRuntime& rt, const uint8_t* image, size_t size);

// Queues PCM samples (8-bit unsigned or 16-bit signed little-endian) in
// blocks; returns when the last block is queued. The caller's samples are
// never changed (cut speech works on a copy of each block).
int wav_play_pcm(SoundRuntime& rt, const uint8_t* samples, size_t count, uint32_t rate, uint16_t channels,
                 uint16_t bits);

// Pumps; a waiting key stops the player. Whether blocks are still queued.
bool wav_busy(SoundRuntime& rt);
// Drops every queued block; the device stays open.
void wav_stop(SoundRuntime& rt);
// Waits, pumping, while wav_busy.
void wav_wait(SoundRuntime& rt);

// The done handler: the console's pump calls it for each AudioBlockDone.
void wav_block_done(SoundRuntime& rt, uint32_t tag);

// Closes the device (module end).
void wav_player_close(SoundRuntime& rt);
// A notice about the sound device that the user has not been told yet
// (Windows-1252), taken once; empty when there is none. Only the terminal
// keeps one: its standard error goes to a log.
std::string sound_take_notice(SoundRuntime& rt);

// Pitch-period cutting of one mono block in place; returns the new byte
// count (16-bit sound becomes 8-bit first). Exposed for tests.
size_t wav_cut_block(uint8_t* samples, size_t count, uint16_t bits, uint32_t rate);

// Size of the next block a file of `remaining` data bytes is read in.
uint32_t wav_file_block_size(uint64_t remaining, const WavRingShape& shape = kFullBuild.wav);

}  // namespace cantoria
