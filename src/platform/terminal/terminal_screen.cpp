#include "platform/terminal/terminal_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "text/encoding.h"

namespace cantoria::platform::terminal {

ColourDepth colour_depth_from_env(const char* colorterm, const char* term) {
  const std::string_view ct = colorterm ? colorterm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourDepth::TrueColour;
  const std::string_view t = term ? term : "";
  if (t.find("256") != std::string_view::npos || t.find("direct") != std::string_view::npos)
    return ColourDepth::Indexed256;
  return ColourDepth::Basic16;
}

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (!v || !*v) continue;
    const std::string_view s = v;
    if (s == "C" || s == "POSIX") return true;  // a bare locale says nothing about the terminal
    return s.find("UTF-8") != std::string_view::npos || s.find("utf8") != std::string_view::npos ||
           s.find("UTF8") != std::string_view::npos || s.find("utf-8") != std::string_view::npos;
  }
  return true;
}

namespace {

int distance(const Rgb& a, int r, int g, int b) {
  const int dr = a.r - r, dg = a.g - g, db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

// The usual sixteen terminal colours, in SGR order.
constexpr uint8_t kAnsi[16][3] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

int nearest_ansi(const Rgb& c) {
  int best = 0, best_d = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const int d = distance(c, kAnsi[i][0], kAnsi[i][1], kAnsi[i][2]);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

// The nearest entry of the 6x6x6 colour cube or of the grey ramp.
int nearest_256(const Rgb& c) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int ri = level(c.r), gi = level(c.g), bi = level(c.b);
  const int cube = 16 + 36 * ri + 6 * gi + bi;
  const int cube_d = distance(c, kLevels[ri], kLevels[gi], kLevels[bi]);
  const int grey_i = std::clamp((((c.r + c.g + c.b) / 3) - 8) / 10, 0, 23);
  const int grey = 8 + 10 * grey_i;
  return distance(c, grey, grey, grey) < cube_d ? 232 + grey_i : cube;
}

void append_colour(std::string& out, const Rgb& c, bool background, ColourDepth depth) {
  char buf[64];
  switch (depth) {
    case ColourDepth::TrueColour:
      std::snprintf(buf, sizeof buf, ";%d;2;%d;%d;%d", background ? 48 : 38, c.r, c.g, c.b);
      break;
    case ColourDepth::Indexed256:
      std::snprintf(buf, sizeof buf, ";%d;5;%d", background ? 48 : 38, nearest_256(c));
      break;
    case ColourDepth::Basic16: {
      const int n = nearest_ansi(c);
      std::snprintf(buf, sizeof buf, ";%d", (n < 8 ? 30 : 90) + (n & 7) + (background ? 10 : 0));
      break;
    }
  }
  out += buf;
}

}  // namespace

std::string sgr_for(uint8_t attr, const Rgb palette[16], ColourDepth depth) {
  std::string out = "\x1b[0";
  append_colour(out, palette[attr & 0x0F], false, depth);
  append_colour(out, palette[attr >> 4], true, depth);
  out += 'm';
  return out;
}

void draw_cells(std::string& out, const GridView& grid, int row, int begin, int end, const Rgb palette[16],
                ColourDepth depth, bool utf8, int& current_attr) {
  if (begin >= end) return;
  char pos[32];
  std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", row + 1, begin + 1);
  out += pos;
  for (int c = begin; c < end; ++c) {
    const size_t at = size_t(row) * grid.columns + c;
    const uint8_t attr = grid.attrs ? grid.attrs[at] : 0x0F;
    uint8_t ch = grid.chars ? grid.chars[at] : ' ';
    if (attr != current_attr) {
      out += sgr_for(attr, palette, depth);
      current_attr = attr;
    }
    const uint32_t cp = cp1252_to_unicode(ch);
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) ch = ' ';
    if (ch < 0x80) {
      out += char(ch);
    } else if (utf8) {
      out += cp1252_to_utf8(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    } else {
      out += cp <= 0xFF ? char(cp) : '?';
    }
  }
}

}  // namespace cantoria::platform::terminal
