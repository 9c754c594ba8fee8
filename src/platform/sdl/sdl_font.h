// The console font: which file to use (fontconfig, with a monospace
// fallback) and how to size it so that every cell is exactly the width and
// height asked for.
#pragma once

#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace cantoria::platform::sdl {

// Sizes outside these are treated as mistakes in the configuration.
inline constexpr int kMinCharWidth = 3, kMaxCharWidth = 128;
inline constexpr int kMinCharHeight = 6, kMaxCharHeight = 256;

struct CellSize {
  int width = 0;
  int height = 0;
};

// The cell size to use: the configured width and height, or when a value is
// absent (0) or not positive, the default from the work area (13/1024 of its
// width, 28/734 of its height, rounded), always within the limits above.
CellSize cell_size_for(const WindowSettings& settings, int work_width, int work_height);

struct FontCandidate {
  std::string file;
  bool synthetic_bold = false;  // the file is lighter than the weight asked for
};

// Files to try in order for a face: a font file named by path, else the
// fontconfig match for the family when it really is that family; then the
// system's monospace font; then fonts known to be installed.
std::vector<FontCandidate> font_candidates(std::string_view face_cp1252, int weight);

// An open font and the cell it was sized to.
struct SizedFont {
  TTF_Font* font = nullptr;
  std::string file;
  int cell_width = 0;
  int line_height = 0;
  int ascent = 0;
};

// Opens the first candidate that loads, sized so that its height fits the
// cell and its advance is the cell width. False when none loads.
bool open_sized_font(const std::vector<FontCandidate>& candidates, CellSize cell, SizedFont& out);

}  // namespace cantoria::platform::sdl
