// Drawing the console grid on a character terminal with escape sequences:
// colours in the best form the terminal understands, characters in UTF-8
// (or Latin-1 for terminals that are not UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace cantoria::platform::terminal {

enum class ColourDepth : uint8_t { Basic16, Indexed256, TrueColour };

// The depth a terminal announces through COLORTERM and TERM.
ColourDepth colour_depth_from_env(const char* colorterm, const char* term);

// Whether the locale (LC_ALL, LC_CTYPE, LANG, first set wins) asks for UTF-8.
// Unset means UTF-8, as every current terminal is.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

// The SGR sequence for an attribute byte (background high nibble,
// foreground low nibble) in the given palette.
std::string sgr_for(uint8_t attr, const Rgb palette[16], ColourDepth depth);

struct GridView {
  const uint8_t* chars = nullptr;
  const uint8_t* attrs = nullptr;
  int columns = 80;
};

// Appends to `out` what draws cells [begin, end) of a row at the same place
// on the terminal (0-based). `current_attr` is the attribute the terminal
// has now (-1: unknown) and is updated.
void draw_cells(std::string& out, const GridView& grid, int row, int begin, int end, const Rgb palette[16],
                ColourDepth depth, bool utf8, int& current_attr);

}  // namespace cantoria::platform::terminal
