// The low-vision magnifier: a band at the top of the window that shows the
// cursor's line in a large font.
#pragma once

namespace cantoria {

struct Runtime;

// Creates the window and the magnifier font; zoom 1-10.
void magnifier_startup(Runtime& rt, int zoom, int text_colour, int background_colour, int cursor_colour);

}  // namespace cantoria
