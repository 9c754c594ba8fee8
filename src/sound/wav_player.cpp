#include "sound/wav_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/script_files.h"
#include "console/console.h"
#include "platform/file_paths.h"
#include "sound/sound_runtime.h"
#include "text/encoding.h"

namespace cantoria {
namespace {

// Every wait of the player sleeps on the event queue; a finished block or a
// key wakes it earlier. The time-out only bounds a lost wake-up.
constexpr int kWaitSliceMs = 20;

// A tag carries the ring number (1..16) and the generation of the ring, so
// that blocks dropped by a reset and reported late are not counted twice.
constexpr uint32_t kTagRingBits = 5;

// A format the player can hand to a device. Anything else is a damaged file.
bool playable_format(uint32_t rate, uint16_t channels, uint16_t bits) {
  return rate >= 1000 && rate <= 384000 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16);
}

// A waiting key stops the player; so does the end of the program, which
// stops even the sounds that must otherwise be heard whole.
bool key_stops(SoundRuntime& rt) {
  return rt.quitting || (rt.wav.stop_on_key && console_key_waiting(rt));
}

// A sound notice goes to standard error; on the terminal, whose standard
// error goes to a log while the program shows, it also waits for the next
// spoken line (sound_take_notice) so the user hears or reads it there.
void sound_notice(SoundRuntime& rt, const char* utf8_line) {
  std::fputs(utf8_line, stderr);
  if (std::string_view(rt.platform->name) == "terminal") {
    std::string_view line(utf8_line);
    while (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    rt.wav.pending_notice = utf8_to_cp1252(line);
  }
}

void report_no_device_once(SoundRuntime& rt, bool busy) {
  WavPlayerState& w = rt.wav;
  if (w.no_device_reported) return;
  w.no_device_reported = true;
  sound_notice(rt, busy ? reinterpret_cast<const char*>(
                              u8"O dispositivo de som está em uso por outro programa: o programa segue sem som.\n")
                        : reinterpret_cast<const char*>(u8"Sem dispositivo de som: o programa segue sem som.\n"));
}

// A device that stops returning blocks (unplugged, its server gone) would
// keep every wait for the sound waiting; long after the sound should have
// ended the player drops its blocks and the device, and goes on without
// sound (the next sound tries to open a device again).
bool device_gone(SoundRuntime& rt) {
  WavPlayerState& w = rt.wav;
  if (!w.stream || w.queued == 0 || console_now_ms(rt) <= w.heard_by_ms + kWavDeviceGoneMs) return false;
  if (!w.no_device_reported) {
    w.no_device_reported = true;
    sound_notice(rt, reinterpret_cast<const char*>(
                         u8"O dispositivo de som parou de responder: o programa segue sem som.\n"));
  }
  w.stream.reset();
  w.queued = 0;
  w.in_flight.fill(false);
  ++w.generation;
  return true;
}

const WavRingShape& ring_shape(const SoundRuntime& rt) {
  static_assert(kReducedBuild.wav.buffers <= kWavRingSize && kFullBuild.wav.buffers <= kWavRingSize);
  return rt.config.variant.wav;
}

void ensure_ring(SoundRuntime& rt) {
  const WavRingShape& shape = ring_shape(rt);
  if (rt.wav.ring.empty()) rt.wav.ring.assign(size_t(shape.buffers) * shape.block, 128);
}

void install_done_handler(SoundRuntime& rt) {
  WavPlayerState& w = rt.wav;
  if (w.handler_installed) return;
  // The console's pump routes every AudioBlockDone here.
  rt.console.wave_done_handler = [&rt](uint32_t tag) { wav_block_done(rt, tag); };
  w.handler_installed = true;
}

// Opens the device in this format, first letting a sound of another format
// finish (the device plays one format at a time). 0 or kWavNoDevice.
int ensure_device(SoundRuntime& rt, const platform::AudioFormat& format) {
  WavPlayerState& w = rt.wav;
  if (w.stream && !(w.open_format == format)) {
    while (w.queued > 0 && wav_busy(rt)) console_wait_event(rt, kWaitSliceMs);
    w.stream.reset();
    w.queued = 0;
    ++w.generation;
  }
  if (w.stream) return 0;
  platform::AudioOut& audio = *rt.platform->audio;
  w.stream = audio.open(format, w.device_name);
  // A device another program holds may soon be free; a missing one never
  // comes, so a machine without sound does not wait here at all.
  const WavRingShape& shape = ring_shape(rt);
  for (int retry = 0; !w.stream && retry < shape.busy_open_retries && !rt.quitting &&
                      audio.last_open_failure() == platform::AudioOpenFailure::Busy;
       ++retry) {
    delay_pumping(rt, uint16_t(shape.busy_open_pause_ms));
    if (!rt.quitting) w.stream = audio.open(format, w.device_name);
  }
  if (!w.stream) {
    report_no_device_once(rt, audio.last_open_failure() == platform::AudioOpenFailure::Busy);
    return kWavNoDevice;
  }
  w.open_format = format;
  install_done_handler(rt);
  return 0;
}

// Hands one block of m bytes to the device through the next ring buffer.
void queue_block(SoundRuntime& rt, const uint8_t* data, size_t m) {
  WavPlayerState& w = rt.wav;
  const int buffers = ring_shape(rt).buffers;
  const uint32_t block = ring_shape(rt).block;
  if (w.queued >= buffers) {
    // At most two seconds for a buffer to come back; a device that returns
    // nothing must not hang the program.
    for (int i = 0; i < 40 && w.queued >= buffers; ++i) {
      pump_all_messages(rt);
      if (w.queued >= buffers) console_wait_event(rt, 50);
    }
    if (w.queued >= buffers) return;
  }
  if (!w.stream) return;
  ensure_ring(rt);
  w.ring_last = w.ring_last % buffers + 1;
  uint8_t* buffer = &w.ring[size_t(w.ring_last - 1) * block];
  m = std::min<size_t>(m, block);
  std::memcpy(buffer, data, m);
  const platform::AudioFormat& f = w.open_format;
  const bool eight_bit_mono = f.bits == 8 && f.channels == 1;
  // Silence is 128 for unsigned 8-bit sound and 0 for signed 16-bit sound.
  const uint8_t silence = f.bits == 8 ? 128 : 0;
  size_t length = m;
  if (m < kWavMinimumBlock) {
    std::memset(buffer + m, silence, kWavMinimumBlock - m);
    length = kWavMinimumBlock;
  }
  // Ending a short 8-bit block on the silent level avoids a click when the
  // sound stops mid-wave.
  if (eight_bit_mono && m > 0 && m < block) buffer[m - 1] = 128;
  const uint32_t tag = uint32_t(w.ring_last) | (w.generation << kTagRingBits);
  if (!w.stream->write(buffer, uint32_t(length), tag)) return;
  w.in_flight[w.ring_last - 1] = true;
  if (w.queued == 0) w.heard_by_ms = 0;
  ++w.queued;
  const uint64_t per_second = std::max<uint64_t>(1, uint64_t(f.rate) * f.channels * std::max(1, f.bits / 8));
  w.heard_by_ms = std::max(w.heard_by_ms, console_now_ms(rt)) + uint64_t(length) * 1000 / per_second;
}

// Largest sample value in [from, to), first position; to is clamped to n.
size_t first_peak(const uint8_t* s, size_t n, size_t from, size_t to) {
  to = std::min(to, n);
  size_t best = from;
  for (size_t i = from; i < to; ++i)
    if (s[i] > s[best]) best = i;
  return best;
}

}  // namespace

uint32_t wav_file_block_size(uint64_t remaining, const WavRingShape& shape) {
  if (remaining > shape.block && remaining < shape.block + kWavMinimumBlock) return shape.shortened_block;
  return uint32_t(std::min<uint64_t>(remaining, shape.block));
}

size_t wav_cut_block(uint8_t* s, size_t n, uint16_t bits, uint32_t rate) {
  if (bits == 16) {
    // High byte with the sign bit inverted: signed 16-bit to unsigned 8-bit.
    const size_t samples = n / 2;
    for (size_t i = 0; i < samples; ++i) s[i] = uint8_t(s[2 * i + 1] ^ 0x80);
    n = samples;
  }
  if (n < 1000) return n;
  const bool low_rate = rate == 11025;
  const size_t start = low_rate ? 200 : 800;
  const size_t shortest = low_rate ? 80 : 320;
  const size_t window = low_rate ? 50 : 200;
  const size_t span = shortest + window;
  if (n <= start + span) return n;
  size_t p = first_peak(s, n, start, start + span);
  size_t w = p;
  // Each step keeps one pitch period and drops the one before it: voiced
  // sound lasts half as long at the same pitch.
  while (n > 2 * span && p < n - 2 * span) {
    const size_t p1 = first_peak(s, n, p + shortest, p + span);
    const size_t p2 = first_peak(s, n, p1 + shortest, p1 + span);
    std::memmove(s + w, s + p1, p2 - p1 + 1);
    w += p2 - p1 + 1;
    p = p2;
  }
  // Finish on a quiet sample so the cut does not click.
  while (w < n && p < n && (s[w] > 148 || s[w] < 108)) s[w++] = s[p++];
  return w;
}

int wav_play_pcm(SoundRuntime& rt, const uint8_t* samples, size_t count, uint32_t rate, uint16_t channels,
                 uint16_t bits) {
  WavPlayerState& w = rt.wav;
  const uint32_t source_rate = rate;
  if (w.fast_sound) rate = uint32_t(rate * 1.5);
  const bool cut = w.cut_speech && channels == 1;
  const uint16_t device_bits = cut && bits == 16 ? 8 : bits;
  if (const int code = ensure_device(rt, {rate, device_bits, channels}); code != 0) return code;

  std::vector<uint8_t> scratch;
  size_t done = 0;
  while (done < count) {
    while (w.queued >= ring_shape(rt).buffers) {
      if (key_stops(rt)) {
        wav_stop(rt);
        return 0;
      }
      console_wait_event(rt, kWaitSliceMs);
      pump_all_messages(rt);
      if (device_gone(rt)) return kWavNoDevice;
    }
    if (key_stops(rt)) {
      wav_stop(rt);
      break;
    }
    const size_t n = std::min<size_t>(ring_shape(rt).block, count - done);
    if (cut) {
      scratch.assign(samples + done, samples + done + n);
      const size_t m = wav_cut_block(scratch.data(), n, bits, source_rate);
      queue_block(rt, scratch.data(), m);
    } else {
      queue_block(rt, samples + done, n);
    }
    done += n;
  }
  return 0;
}

int wav_play_image(SoundRuntime& rt, const uint8_t* image, size_t size) {
  WavLayout layout;
  if (!wav_parse_image(image, size, layout) || !playable_format(layout.rate, layout.channels, layout.bits))
    return kWavBadFile;
  transcript_add(rt.transcript, "image", std::to_string(layout.data_size));
  return wav_play_pcm(rt, image + layout.data_offset, layout.data_size, layout.rate, layout.channels,
                      layout.bits);
}

namespace {

// The file's fast version: the same name in the "rapido\" subfolder.
std::string fast_version_path(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  std::string fast(path.substr(0, name_at));
  fast += "rapido\\";
  fast += path.substr(name_at);
  return fast;
}

std::string file_name_of(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

bool read_exact(std::FILE* f, uint8_t* into, size_t n) {
  return std::fread(into, 1, n, f) == n;
}

// Skips n bytes; false when the file ends first.
bool skip_bytes(std::FILE* f, uint64_t n) {
  if (n == 0) return true;
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(f);
  if (end < 0 || uint64_t(end - here) < n) return false;
  return std::fseek(f, long(here + long(n)), SEEK_SET) == 0;
}

}  // namespace

int wav_play_file(SoundRuntime& rt, std::string_view path) {
  WavPlayerState& w = rt.wav;
  if (key_stops(rt)) {
    wav_stop(rt);
    return 0;
  }
  if (w.cut_speech && rt.config.variant.fast_sound_folder) {
    const std::string fast = fast_version_path(path);
    if (script_file_exists(rt.config, fast)) {
      w.cut_speech = false;
      const int result = wav_play_file(rt, fast);
      w.cut_speech = true;
      return result;
    }
  }
  std::unique_ptr<std::FILE, FileCloser> file(open_script_file(rt.config, path, "rb"));
  if (!file) return kWavBadFile;
  std::FILE* f = file.get();

  uint8_t head[12];
  if (!read_exact(f, head, 12) || !wav_chunk_is(head, "RIFF")) return kWavBadFile;
  uint8_t chunk[8];
  if (!read_exact(f, chunk, 8) || !wav_chunk_is(chunk, "fmt ")) return kWavBadFile;
  const uint32_t fmt_size = wav_read_le32(chunk + 4);
  uint8_t fmt[16];
  if (fmt_size < 16 || !read_exact(f, fmt, 16) || !skip_bytes(f, fmt_size - 16)) return kWavBadFile;
  const uint16_t channels = wav_read_le16(fmt + 2);
  const uint32_t rate = wav_read_le32(fmt + 4);
  const uint16_t bits = wav_read_le16(fmt + 14);
  if (!playable_format(rate, channels, bits)) return kWavBadFile;
  for (;;) {
    if (!read_exact(f, chunk, 8)) return kWavBadFile;
    if (wav_chunk_is(chunk, "data")) break;
    if (!skip_bytes(f, wav_read_le32(chunk + 4))) return kWavBadFile;
  }
  transcript_add(rt.transcript, "play", file_name_of(path));

  uint64_t remaining = wav_read_le32(chunk + 4);
  std::vector<uint8_t> block(ring_shape(rt).block);
  int result = 0;
  while (remaining > 0) {
    const uint32_t want = wav_file_block_size(remaining, ring_shape(rt));
    const size_t got = std::fread(block.data(), 1, want, f);
    if (got == 0) {
      result = kWavBadFile;
      break;
    }
    remaining -= got;
    result = wav_play_pcm(rt, block.data(), got, rate, channels, bits);
    if (result != 0 || key_stops(rt)) break;
  }
  file.reset();
  if (w.wait_at_end) wav_wait(rt);
  return result;
}

bool wav_busy(SoundRuntime& rt) {
  WavPlayerState& w = rt.wav;
  pump_all_messages(rt);
  if (key_stops(rt)) wav_stop(rt);
  device_gone(rt);
  if (w.queued > 0) return true;
  if (ring_shape(rt).close_when_idle && w.stream) wav_player_close(rt);
  return false;
}

void wav_wait(SoundRuntime& rt) {
  while (wav_busy(rt)) console_wait_event(rt, kWaitSliceMs);
}

void wav_stop(SoundRuntime& rt) {
  WavPlayerState& w = rt.wav;
  if (w.stream && w.queued > 0) {
    w.stream->reset();
    // The device returns every dropped block; blocks of the old generation
    // that are reported after this point are ignored.
    w.queued = 0;
    w.in_flight.fill(false);
    ++w.generation;
  }
  if (ring_shape(rt).close_when_idle && w.stream) wav_player_close(rt);
  pump_all_messages(rt);
}

void wav_block_done(SoundRuntime& rt, uint32_t tag) {
  WavPlayerState& w = rt.wav;
  const uint32_t ring = tag & ((1u << kTagRingBits) - 1);
  if (ring < 1 || ring > uint32_t(kWavRingSize) ||
      (tag >> kTagRingBits) != (w.generation & (~0u >> kTagRingBits)))
    return;
  if (!w.in_flight[ring - 1]) return;
  w.in_flight[ring - 1] = false;
  if (w.queued > 0) --w.queued;
}

void wav_player_close(SoundRuntime& rt) {
  WavPlayerState& w = rt.wav;
  if (w.stream) w.stream->reset();
  w.stream.reset();
  w.queued = 0;
  w.in_flight.fill(false);
  ++w.generation;
}

std::string sound_take_notice(SoundRuntime& rt) {
  std::string notice = std::move(rt.wav.pending_notice);
  rt.wav.pending_notice.clear();
  return notice;
}

}  // namespace cantoria
