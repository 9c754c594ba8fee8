// Six-key braille typing: chords of F D S J K L (and the space bar) typed
// as braille cells.
#pragma once

#include "platform/events.h"

namespace cantoria {

struct Runtime;

int braille_mode(const Runtime& rt);  // 0 off, 1 or 2
void set_braille_mode(Runtime& rt, int mode);
// Offered every key-down and key-up of the window while a mode is on;
// true when the braille logic took it.
bool braille_key_event(Runtime& rt, const platform::Event& event);

}  // namespace cantoria
