// The magnifier band. The console window draws it; here we decide which part
// of the text is shown so that the position stays in view and the view moves
// as little as possible.
#include "forms/magnifier.h"

#include <algorithm>

#include "console/console.h"
#include "forms/forms_runtime.h"

namespace cantoria {

namespace {

constexpr int kMaxZoom = 10;

// The console's palette by palette index. The console keeps the same table
// for the grid; the band is drawn in the same colours through TABCORES.
constexpr platform::Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},   {0, 255, 255},   {255, 0, 0},     {142, 0, 142},
    {68, 34, 34},    {192, 192, 192}, {40, 40, 40},  {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0}, {255, 255, 255},
};

platform::Rgb colour_rgb(const FormsRuntime& rt, int code) {
  const uint8_t index = rt.console.colour_table[code & 15];
  return index < 16 ? kPalette[index] : platform::Rgb{};
}

platform::Window* band_window(FormsRuntime& rt) {
  if (rt.forms.magnifier.zoom == 0) return nullptr;
  return rt.platform->window.get();
}

}  // namespace

void magnifier_startup(FormsRuntime& rt, int zoom, int text_colour, int background_colour, int cursor_colour) {
  MagnifierState& m = rt.forms.magnifier;
  m.zoom = std::clamp(zoom, 0, kMaxZoom);
  m.text_colour = text_colour & 15;
  m.background_colour = background_colour & 15;
  m.cursor_colour = cursor_colour & 15;
  m.start = 1;
  if (m.zoom != 0) ensure_console_window(rt);
}

// The position scrolls the view only when it leaves it: left by moving the
// first shown character back to just before it, right by keeping it at the
// band's last place.
MagnifierView magnifier_view(int& start, int zoom, std::string_view text, int position) {
  MagnifierView view;
  if (zoom <= 0) return view;
  const int visible = std::min(80 / zoom, 80);
  position = std::max(position, 1);
  if (position - 1 < start) start = position - 1;
  if (start < 1) start = 1;
  if (start + visible < position) start = position - visible;

  const size_t from = static_cast<size_t>(start - 1);
  if (from < text.size()) view.text = std::string(text.substr(from, visible));
  view.text.resize(visible, ' ');
  // The highlighted character is the one just before the position.
  const int n = position - start + 1;
  if (n >= 2 && n - 2 < visible) view.highlight = n - 2;
  return view;
}

void magnifier_draw(FormsRuntime& rt, std::string_view text, int position) {
  platform::Window* window = band_window(rt);
  if (!window) return;
  MagnifierState& m = rt.forms.magnifier;
  MagnifierView view = magnifier_view(m.start, m.zoom, text, position);
  platform::MagnifierBand band;
  band.zoom = m.zoom;
  band.text = std::move(view.text);
  band.highlight = view.highlight;
  band.text_colour = colour_rgb(rt, m.text_colour);
  band.background_colour = colour_rgb(rt, m.background_colour);
  band.highlight_colour = colour_rgb(rt, m.cursor_colour);
  window->set_magnifier_band(&band);
}

void magnifier_erase(FormsRuntime& rt) {
  if (platform::Window* window = band_window(rt)) window->set_magnifier_band(nullptr);
}

}  // namespace cantoria
