// The low-vision magnifier: a band at the top of the window that shows the
// text being worked on in a font magnified by a whole factor, with the
// character before the position picked out in its own colour.
#pragma once

#include <string>
#include <string_view>

namespace cantoria {

struct FormsRuntime;

// Keeps the factor (0 off, 1-10) and the three colour codes; with a factor,
// creates the window so the band can be drawn from the first input on.
void magnifier_startup(FormsRuntime& rt, int zoom, int text_colour, int background_colour, int cursor_colour);

// Draws the band for the text with `position` (1-based) just after the
// highlighted character. Nothing while the magnifier is off.
void magnifier_draw(FormsRuntime& rt, std::string_view text, int position);
// Removes the band (the window repaints the grid under it).
void magnifier_erase(FormsRuntime& rt);

// What the band shows: `visible` characters from `start` (1-based, kept
// between drawings so the view scrolls smoothly) and the 0-based index of
// the highlighted character in them, -1 for none.
struct MagnifierView {
  std::string text;  // padded with blanks to the visible width
  int highlight = -1;
};
MagnifierView magnifier_view(int& start, int zoom, std::string_view text, int position);

}  // namespace cantoria
