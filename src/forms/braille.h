// Six-key braille typing: with a mode on, the keys F D S J K L are braille
// dots 1-6 and the space bar a seventh key; the keys pressed together form a
// chord and releasing the last of them types one character.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/events.h"

namespace cantoria {

struct FormsRuntime;
struct BrailleState;

int braille_mode(const FormsRuntime& rt);  // 0 off, 1 or 2
// 0 off, 1 the chord's character unchanged, 2 with the capital and number
// prefixes (values above 2 count as 1). Sounds the mode's signal.
void set_braille_mode(FormsRuntime& rt, int mode);
// Offered every key-down and key-up of the window while a mode is on;
// true when the braille logic took it.
bool braille_key_event(FormsRuntime& rt, const platform::Event& event);

// The character of each chord of dots 1-6 (dot 1 = bit 0 ... dot 6 = bit 5),
// Windows-1252.
extern const std::array<uint8_t, 64> braille_table;

// Turns a finished chord (space bar = bit 64) into the byte it types, or
// nothing when a prefix of mode 2 swallowed it. Exposed for tests.
std::optional<uint8_t> braille_complete_chord(BrailleState& state, uint8_t chord);

// The mode signals' square-wave tone, looping until stopped.
void tone_start(FormsRuntime& rt, int frequency);
void tone_stop(FormsRuntime& rt);
// The tone's in-memory WAV image: 8-bit mono at 11025 Hz, at most one second
// of whole periods. Exposed for tests.
std::vector<uint8_t> make_tone_image(int frequency);

}  // namespace cantoria
