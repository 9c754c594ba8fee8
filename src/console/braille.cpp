// Interim: braille typing is always off.
#include "console/braille.h"

namespace cantoria {

int braille_mode(const Runtime&) { return 0; }
void set_braille_mode(Runtime&, int) {}
bool braille_key_event(Runtime&, const platform::Event&) { return false; }

}  // namespace cantoria
