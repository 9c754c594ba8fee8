#include "platform/sdl/sdl_font.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cmath>

#include "text/encoding.h"

namespace cantoria::platform::sdl {

CellSize cell_size_for(const WindowSettings& settings, int work_width, int work_height) {
  CellSize c;
  c.width = settings.char_width > 0 ? settings.char_width : int(std::lround(work_width * 13.0 / 1024.0));
  c.height = settings.char_height > 0 ? settings.char_height : int(std::lround(work_height * 28.0 / 734.0));
  c.width = std::clamp(c.width, kMinCharWidth, kMaxCharWidth);
  c.height = std::clamp(c.height, kMinCharHeight, kMaxCharHeight);
  return c;
}

namespace {

bool looks_like_font_path(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return true;
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return strncasecmp(ext.data(), ".ttf", 4) == 0 || strncasecmp(ext.data(), ".otf", 4) == 0 ||
         strncasecmp(ext.data(), ".ttc", 4) == 0;
}

// The fontconfig match for a family. With `exact`, only a font whose family
// is the one asked for counts (fontconfig always answers with something).
bool match_family(const std::string& family_utf8, int weight, bool exact, FontCandidate& out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family_utf8.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;

  bool ok = true;
  if (exact) {
    ok = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      if (strcasecmp(reinterpret_cast<const char*>(name), family_utf8.c_str()) == 0) ok = true;
  }
  FcChar8* file = nullptr;
  if (ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    out.file = reinterpret_cast<const char*>(file);
    int found_weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &found_weight);
    out.synthetic_bold = weight >= 600 && found_weight < FC_WEIGHT_DEMIBOLD;
  } else {
    ok = false;
  }
  FcPatternDestroy(match);
  return ok;
}

}  // namespace

std::vector<FontCandidate> font_candidates(std::string_view face_cp1252, int weight) {
  std::vector<FontCandidate> out;
  const std::string face = cp1252_to_utf8(face_cp1252);
  FontCandidate c;
  if (looks_like_font_path(face)) {
    out.push_back({face, false});
  } else if (!face.empty() && match_family(face, weight, true, c)) {
    out.push_back(c);
  }
  if (match_family("monospace", weight, false, c)) out.push_back(c);
  const bool bold = weight >= 600;
  out.push_back({bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
                      : "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                 false});
  out.push_back({"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf", bold});
  return out;
}

namespace {

bool size_font(TTF_Font* font, CellSize cell, SizedFont& out) {
  // Find the largest point size whose line fits the cell height...
  const int first_height = TTF_FontHeight(font);
  if (first_height <= 0) return false;
  int points = std::max(1, cell.height * cell.height / first_height);
  if (TTF_SetFontSizeDPI(font, points, 72, 72) != 0) return false;
  while (points > 1 && TTF_FontHeight(font) > cell.height) TTF_SetFontSizeDPI(font, --points, 72, 72);
  while (TTF_FontHeight(font) < cell.height) {
    if (TTF_SetFontSizeDPI(font, points + 1, 72, 72) != 0 || TTF_FontHeight(font) > cell.height) {
      TTF_SetFontSizeDPI(font, points, 72, 72);
      break;
    }
    ++points;
  }
  // ...then stretch or narrow it horizontally to the cell width.
  int advance = 0;
  if (TTF_GlyphMetrics32(font, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0 || advance <= 0)
    return false;
  const unsigned hdpi = unsigned(std::max(1L, std::lround(72.0 * cell.width / advance)));
  if (TTF_SetFontSizeDPI(font, points, hdpi, 72) != 0) return false;
  out.cell_width = cell.width;
  out.line_height = cell.height;
  out.ascent = std::min(TTF_FontAscent(font), cell.height);
  return true;
}

}  // namespace

bool open_sized_font(const std::vector<FontCandidate>& candidates, CellSize cell, SizedFont& out) {
  for (const FontCandidate& c : candidates) {
    TTF_Font* font = TTF_OpenFontDPI(c.file.c_str(), cell.height, 72, 72);
    if (!font) continue;
    if (c.synthetic_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    if (size_font(font, cell, out)) {
      out.font = font;
      out.file = c.file;
      return true;
    }
    TTF_CloseFont(font);
  }
  return false;
}

}  // namespace cantoria::platform::sdl
