// Six-key braille typing and the square-wave tone of its mode signals.
#include "forms/braille.h"

#include <algorithm>

#include "config/config.h"
#include "console/console.h"
#include "console/keys.h"
#include "forms/forms_runtime.h"
#include "sound/wav_format.h"
#include "speech/front_end.h"
#include "sound/wav_player.h"
#include "text/literal.h"

namespace cantoria {

namespace {

constexpr uint8_t kSpaceBit = 64;
constexpr uint8_t kControlMask = 0x1F;
constexpr uint32_t kToneRate = 11025;
constexpr uint16_t kSignalMs = 200;
// Blocks of the tone stream carry tag 0, which names none of the WAV
// player's ring buffers, so its done handler ignores them.
constexpr uint32_t kToneTag = 0;
// The signals last 200 ms; the one-second image is queued this many times
// so the tone keeps sounding for as long as any caller holds it.
constexpr int kToneRepeats = 4;

// F D S J K L are dots 1-6, the space bar the seventh key.
uint8_t braille_bit(uint16_t vk) {
  switch (vk) {
    case 'F':
      return 1;
    case 'D':
      return 2;
    case 'S':
      return 4;
    case 'J':
      return 8;
    case 'K':
      return 16;
    case 'L':
      return 32;
    case platform::vk::kSpace:
      return kSpaceBit;
    default:
      return 0;
  }
}

bool is_letter_key(uint16_t vk) {
  return vk >= 'A' && vk <= 'Z';
}

void clear_prefixes(BrailleState& b) {
  b.capital_next = false;
  b.capital_lock = false;
  b.number = false;
}

// Mode 2: dot 3 is the full stop, dots 1-5-6 the at sign; after the number
// sign a-j are digits until dot 5; after the capital sign (twice: until the
// prefixes are cleared) letters are capitals.
std::optional<uint8_t> apply_prefix_rules(BrailleState& b, uint8_t c) {
  if (c == '\'')
    c = '.';
  else if (c == 0xFB /* û */)
    c = '@';
  if (b.number) {
    if (c >= 'a' && c <= 'i')
      c = static_cast<uint8_t>('1' + (c - 'a'));
    else if (c == 'j')
      c = '0';
    else if (c == '~')
      b.number = false;
  }
  if ((b.capital_next || b.capital_lock) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  if (c == '#') {
    b.number = true;
    return std::nullopt;
  }
  if (c == '{') {
    if (b.capital_next) b.capital_lock = true;
    b.capital_next = true;
    return std::nullopt;
  }
  b.capital_next = false;
  // A space ends a number: without this "#b irmãos" would type "2 9rmãos".
  if (c == ' ') b.number = false;
  return c;
}

void sound_signal(FormsRuntime& rt, int frequency) {
  tone_start(rt, frequency);
  delay_pumping(rt, kSignalMs);
  tone_stop(rt);
}

}  // namespace

// Index = chord bits; Windows-1252 bytes, one per cell.
constexpr std::string_view kBrailleCells =
    " a,b'k;l^cifímsp~e:h*o!r¬djgãntqýâ?ê-u\"v{îõàóxèç$ûÿü}z=á_ôwï#yúé"_cpv;
static_assert(kBrailleCells.size() == 64, "one byte for each of the 64 chords");

const std::array<uint8_t, 64> braille_table = [] {
  std::array<uint8_t, 64> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(kBrailleCells[i]);
  return table;
}();

std::optional<uint8_t> braille_complete_chord(BrailleState& b, uint8_t chord) {
  if (chord < kSpaceBit) {
    const uint8_t c = braille_table[chord];
    if (b.mode == 2) return apply_prefix_rules(b, c);
    return c;
  }
  if (chord == kSpaceBit) {
    if (b.mode == 2) return apply_prefix_rules(b, ' ');
    return static_cast<uint8_t>(' ');
  }
  // The space bar with dots types a control character: space + dot 1 is 1.
  clear_prefixes(b);
  return static_cast<uint8_t>(braille_table[chord - kSpaceBit] & kControlMask);
}

int braille_mode(const FormsRuntime& rt) {
  return rt.forms.braille.mode;
}

// The mode is stored before its signal sounds, so chords typed while the
// signal plays already count in the new mode.
void set_braille_mode(FormsRuntime& rt, int mode) {
  BrailleState& b = rt.forms.braille;
  if (mode > 2) mode = 1;
  if (mode < 0) mode = 0;
  // Chords end on key-up: without key-up events (a terminal) letters could
  // not be typed at all, so the mode stays off and the user is told.
  if (mode != 0 && !rt.platform->caps.key_up) {
    speak(rt, "Digitação braile indisponível: este terminal não informa quando a tecla é solta"_cp);
    mode = 0;
  }
  const int previous = b.mode;
  b.mode = mode;
  if (mode == 0) {
    b.chord = 0;
    b.held = 0;
    clear_prefixes(b);
    if (previous != 0) sound_signal(rt, 100);
  } else {
    sound_signal(rt, 800);
    sound_signal(rt, mode == 1 ? 1600 : 400);
  }
}

bool braille_key_event(FormsRuntime& rt, const platform::Event& event) {
  BrailleState& b = rt.forms.braille;
  if (b.mode == 0) return false;
  const bool control = (event.mods & platform::kModControl) != 0;
  if (event.type == platform::EventType::KeyDown) {
    const uint8_t bit = braille_bit(event.vk);
    if (bit == 0 || control) return false;
    b.chord |= bit;
    b.held |= bit;
    return true;
  }
  if (event.type != platform::EventType::KeyUp) return false;
  if (control || !(event.vk == platform::vk::kSpace || is_letter_key(event.vk))) {
    clear_prefixes(b);
    return false;
  }
  b.held &= static_cast<uint8_t>(~braille_bit(event.vk));
  if (b.held != 0) return true;
  // A letter that is not a braille key, released with no chord, types a space.
  const std::optional<uint8_t> typed = braille_complete_chord(b, b.chord);
  b.chord = 0;
  if (typed) key_queue_push(rt.console, &*typed, 1);  // dropped when the queue is full
  return true;
}

// Each period of kToneRate / f samples starts at its exact place (k * rate
// / f) so the pitch does not drift: half a period low, the rest high. The
// data holds the periods that fit in one second.
std::vector<uint8_t> make_tone_image(int frequency) {
  if (frequency <= 0 || frequency > static_cast<int>(kToneRate / 2)) return {};
  const uint32_t f = static_cast<uint32_t>(frequency);
  const uint32_t period = kToneRate / f;
  auto period_start = [f](uint32_t k) { return static_cast<uint32_t>(uint64_t{k} * kToneRate / f); };
  uint32_t periods = 0;
  while (period_start(periods) <= kToneRate - period) ++periods;
  const uint32_t size = period_start(periods);

  std::vector<uint8_t> image(kWavHeaderSize + size);
  make_wav_header(image.data(), size, kToneRate, 1, 8);
  uint8_t* data = image.data() + kWavHeaderSize;
  for (uint32_t k = 0; k < periods; ++k) {
    const uint32_t begin = period_start(k);
    const uint32_t next = period_start(k + 1);
    for (uint32_t i = begin; i < next; ++i) data[i] = i - begin < period / 2 ? 96 : 160;
  }
  if (size > 0) data[size - 1] = 128;
  return image;
}

void tone_start(FormsRuntime& rt, int frequency) {
  tone_stop(rt);
  transcript_add(rt.transcript, "signal", std::to_string(frequency));
  const std::vector<uint8_t> image = make_tone_image(frequency);
  if (image.size() <= kWavHeaderSize) return;
  const std::string device = read_config_value(rt.config, "TRADUTOR", "SAIDADEAUDIO");
  std::shared_ptr<platform::AudioStream> stream = rt.platform->audio->open(platform::AudioFormat{}, device);
  if (!stream) return;
  const uint8_t* samples = image.data() + kWavHeaderSize;
  const uint32_t size = static_cast<uint32_t>(image.size() - kWavHeaderSize);
  for (int i = 0; i < kToneRepeats; ++i) stream->write(samples, size, kToneTag);
  rt.forms.braille.tone = std::move(stream);
}

void tone_stop(FormsRuntime& rt) {
  if (!rt.forms.braille.tone) return;
  rt.forms.braille.tone->reset();
  rt.forms.braille.tone.reset();
}

}  // namespace cantoria
