// The screen review: a review cursor walks over the 80 x 25 text grid
// without changing it while keys read characters, words, lines, colour runs,
// regions or the whole screen aloud. Entered from the line input and the menu
// with Control+Alt+F9, left with Escape.
#pragma once

#include <cstdint>
#include <string>

namespace cantoria {

struct FormsRuntime;

// Runs the review until Escape; the console cursor is back where it was.
void review_screen(FormsRuntime& rt);

// The whole grid as 25 lines of 80 characters, each ending in CR LF: what
// Control+C puts on the clipboard.
std::string review_screen_copy(const FormsRuntime& rt);

// Modifier bits (platform::Modifier) held when the key last read was
// pressed; the forms tell Control+Alt+F9 from Control+F9 and
// Shift-selections by it.
uint8_t modifiers_held(FormsRuntime& rt);

// Whether the extended key just read (its code, the second byte) is the
// chord that opens the review: Control+Alt+F9, however the keyboard or the
// terminal sent it. Every form that opens the review asks this.
bool review_chord_read(FormsRuntime& rt, uint8_t code);

}  // namespace cantoria
