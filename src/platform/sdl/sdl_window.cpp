#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/sdl/sdl_keys.h"
#include "text/encoding.h"

namespace cantoria::platform::sdl {
namespace {

// The console's colours until the console sends its own table.
constexpr Rgb kDefaultPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},   {0, 255, 255},   {255, 0, 0},     {142, 0, 142},
    {68, 34, 34},    {192, 192, 192}, {40, 40, 40},  {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0}, {255, 255, 255},
};

// Finished cells kept at most; a screen rarely uses more than a few hundred.
constexpr size_t kMaxCachedCells = 4096;

// Past this many separate rectangles one bounding rectangle is cheaper.
constexpr size_t kMaxDamageRects = 32;

// The beep: a short square wave, and how long the device stays open after
// it so that a burst of beeps does not reopen it each time.
constexpr int kBeepRate = 11025;
constexpr int kBeepHz = 880;
constexpr int kBeepMs = 120;
constexpr uint32_t kBeepLingerMs = 1500;

bool printable(uint8_t ch) {
  if (ch < 32 || ch == 127) return false;
  switch (ch) {
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
      return false;
    default:
      return true;
  }
}

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r{0, 0, 0, 0};
  SDL_IntersectRect(&a, &b, &r);
  return r;
}

}  // namespace

void SdlWindow::Damage::add(const SDL_Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  rects.push_back(r);
  if (rects.size() > kMaxDamageRects) {
    SDL_Rect all = rects.front();
    for (const SDL_Rect& x : rects) SDL_UnionRect(&all, &x, &all);
    rects.assign(1, all);
  }
}

SdlWindow::SdlWindow(EventQueue& events) : events_(events) {
  wake_event_ = SDL_RegisterEvents(1);
  std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette_);
  dirty_begin_.assign(rows_, 0);
  dirty_end_.assign(rows_, 0);
  cell_cache_.resize(65536);
}

SdlWindow::~SdlWindow() {
  destroy();
  if (beep_device_) SDL_CloseAudioDevice(beep_device_);
}

bool SdlWindow::create(const WindowSettings& settings) {
  if (window_) return true;
  settings_ = settings;
  int work_w = 0, work_h = 0;
  work_area(work_w, work_h);
  const CellSize cell = cell_size_for(settings, work_w, work_h);
  font_files_ = font_candidates(settings.font_face, settings.weight);
  if (!open_sized_font(font_files_, cell, font_)) return false;

  // The window just holds the grid; a screen too small for it clips it.
  const int grid_w = columns_ * font_.cell_width, grid_h = rows_ * font_.line_height;
  SDL_Rect usable{0, 0, grid_w, grid_h};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, grid_w, grid_h};
  const int w = std::min(grid_w, usable.w), h = std::min(grid_h, usable.h);
  // Maximised means: at the top-left corner, exactly the size of the grid.
  const int x = settings.maximized ? usable.x : int(SDL_WINDOWPOS_UNDEFINED);
  const int y = settings.maximized ? usable.y : int(SDL_WINDOWPOS_UNDEFINED);
  if (title_utf8_.empty()) title_utf8_ = cp1252_to_utf8(settings.title);
  window_ = SDL_CreateWindow(title_utf8_.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window_) {
    TTF_CloseFont(font_.font);
    font_ = {};
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 16 * font_.cell_width, 4 * font_.line_height);
  SDL_SetWindowMaximumSize(window_, grid_w, grid_h);
  SDL_ShowWindow(window_);

  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  const uint32_t format = screen && screen->format->BytesPerPixel == 4 ? screen->format->format
                                                                       : uint32_t(SDL_PIXELFORMAT_RGB888);
  canvas_ = SDL_CreateRGBSurfaceWithFormat(0, grid_w, grid_h, 32, format);
  if (!canvas_) {
    destroy();
    return false;
  }
  for (auto& c : cell_cache_) c.clear();
  cells_cached_ = 0;
  repaint_all();
  SDL_StartTextInput();
  present();
  return true;
}

void SdlWindow::release_surfaces() {
  if (canvas_) SDL_FreeSurface(canvas_);
  if (overlay_) SDL_FreeSurface(overlay_);
  if (band_surface_) SDL_FreeSurface(band_surface_);
  if (glass_copy_) SDL_FreeSurface(glass_copy_);
  canvas_ = overlay_ = band_surface_ = glass_copy_ = nullptr;
  if (band_font_.font) TTF_CloseFont(band_font_.font);
  band_font_ = {};
  band_font_zoom_ = 0;
  band_.reset();
}

void SdlWindow::destroy() {
  release_surfaces();
  if (font_.font) TTF_CloseFont(font_.font);
  font_ = {};
  for (auto& c : cell_cache_) c.clear();
  cells_cached_ = 0;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  damage_.clear();
}

void SdlWindow::attach_grid(const uint8_t* chars, const uint8_t* attrs, int columns, int rows) {
  chars_ = chars;
  attrs_ = attrs;
  if (columns > 0 && rows > 0 && (columns != columns_ || rows != rows_)) {
    columns_ = columns;
    rows_ = rows;
    dirty_begin_.assign(rows_, 0);
    dirty_end_.assign(rows_, 0);
    if (canvas_) {
      const uint32_t format = canvas_->format->format;
      SDL_FreeSurface(canvas_);
      canvas_ = SDL_CreateRGBSurfaceWithFormat(0, columns_ * font_.cell_width, rows_ * font_.line_height, 32,
                                               format);
    }
  }
  repaint_all();
}

void SdlWindow::set_palette(const Rgb colours[16]) {
  std::copy(colours, colours + 16, palette_);
  for (auto& c : cell_cache_) c.clear();
  cells_cached_ = 0;
  repaint_all();
}

void SdlWindow::invalidate(int row, int col_begin, int col_end) {
  if (row < 0 || row >= rows_) return;
  col_begin = std::clamp(col_begin, 0, columns_);
  col_end = std::clamp(col_end, 0, columns_);
  if (col_begin >= col_end) return;
  int& b = dirty_begin_[row];
  int& e = dirty_end_[row];
  if (b >= e) {
    b = col_begin;
    e = col_end;
  } else {
    b = std::min(b, col_begin);
    e = std::max(e, col_end);
  }
}

void SdlWindow::scrolled_up(bool fast) {
  if (!canvas_ || !fast) {
    for (int r = 0; r < rows_; ++r) invalidate(r, 0, columns_);
    return;
  }
  // Move the drawn pixels up one line and the pending changes with them;
  // only the new bottom row has to be drawn.
  const int line_bytes = canvas_->pitch * font_.line_height;
  auto* pixels = static_cast<uint8_t*>(canvas_->pixels);
  std::memmove(pixels, pixels + line_bytes, size_t(line_bytes) * (rows_ - 1));
  for (int r = 1; r < rows_; ++r) {
    dirty_begin_[r - 1] = dirty_begin_[r];
    dirty_end_[r - 1] = dirty_end_[r];
  }
  dirty_begin_[rows_ - 1] = 0;
  dirty_end_[rows_ - 1] = columns_;
  damage_.add({0, 0, canvas_->w, canvas_->h});
}

void SdlWindow::repaint_all() {
  for (int r = 0; r < rows_; ++r) {
    dirty_begin_[r] = 0;
    dirty_end_[r] = columns_;
  }
  if (band_) {
    band_.reset();
    if (band_surface_) SDL_FreeSurface(band_surface_);
    band_surface_ = nullptr;
  }
  if (window_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    damage_.add({0, 0, w, h});
  }
  glass_drawn_ = false;
}

SDL_Rect SdlWindow::cell_rect(int column, int row, int count) const {
  return {column * font_.cell_width, row * font_.line_height, count * font_.cell_width, font_.line_height};
}

// A bar two pixels high on the baseline of the cursor cell.
SDL_Rect SdlWindow::caret_rect() const {
  const int y =
      std::min(caret_row_ * font_.line_height + font_.ascent, (caret_row_ + 1) * font_.line_height - 2);
  return {caret_column_ * font_.cell_width, y, font_.cell_width, 2};
}

void SdlWindow::set_caret(bool visible, int column, int row) {
  if (caret_visible_) damage_.add(caret_rect());
  caret_visible_ = visible;
  // After the last column the cursor waits one past it; the caret stays on
  // the last cell rather than outside the grid.
  caret_column_ = std::clamp(column, 0, columns_ - 1);
  caret_row_ = std::clamp(row, 0, rows_ - 1);
  if (caret_visible_) damage_.add(caret_rect());
}

void SdlWindow::set_title(std::string_view title_cp1252) {
  title_utf8_ = cp1252_to_utf8(title_cp1252);
  if (window_) SDL_SetWindowTitle(window_, title_utf8_.c_str());
}

void SdlWindow::show(ShowState state) {
  if (!window_) return;
  switch (state) {
    case ShowState::Normal:
    case ShowState::Restore:
      SDL_ShowWindow(window_);
      SDL_RestoreWindow(window_);
      break;
    case ShowState::Minimized:
      SDL_MinimizeWindow(window_);
      break;
    case ShowState::Hidden:
      SDL_HideWindow(window_);
      break;
    case ShowState::Foreground:
      SDL_ShowWindow(window_);
      SDL_RestoreWindow(window_);
      SDL_RaiseWindow(window_);
      break;
  }
}

bool SdlWindow::focused() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
}

uintptr_t SdlWindow::native_handle() const {
  return window_ ? native_window_id(window_) : 0;
}

void SdlWindow::beep() {
  if (beep_unavailable_) return;
  if (!beep_device_) {
    // Without a sound device the bell stays silent; asking again each time
    // would only slow every bell down.
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      beep_unavailable_ = true;
      return;
    }
    SDL_AudioSpec want{};
    want.freq = kBeepRate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;
    beep_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!beep_device_) {
      beep_unavailable_ = true;
      return;
    }
  }
  std::vector<uint8_t> wave(kBeepRate * kBeepMs / 1000);
  const int half_period = kBeepRate / kBeepHz / 2;
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = (int(i) / half_period) % 2 ? 128 + 40 : 128 - 40;
  SDL_QueueAudio(beep_device_, wave.data(), uint32_t(wave.size()));
  SDL_PauseAudioDevice(beep_device_, 0);
  beep_until_ = SDL_GetTicks() + kBeepMs + kBeepLingerMs;
}

// An open audio device keeps a thread awake; close it once the beeps are over.
void SdlWindow::stop_idle_beep() {
  if (beep_device_ && SDL_TICKS_PASSED(SDL_GetTicks(), beep_until_) &&
      SDL_GetQueuedAudioSize(beep_device_) == 0) {
    SDL_CloseAudioDevice(beep_device_);
    beep_device_ = 0;
  }
}

void SdlWindow::set_overlay(const Picture* picture, int x, int y) {
  if (overlay_) {
    damage_.add({overlay_x_, overlay_y_, overlay_->w, overlay_->h});
    SDL_FreeSurface(overlay_);
    overlay_ = nullptr;
  }
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->pixels.size() < size_t(picture->width) * picture->height)
    return;
  overlay_ = SDL_CreateRGBSurfaceWithFormat(0, picture->width, picture->height, 32, SDL_PIXELFORMAT_RGB888);
  if (!overlay_) return;
  for (int r = 0; r < picture->height; ++r)
    std::memcpy(static_cast<uint8_t*>(overlay_->pixels) + size_t(r) * overlay_->pitch,
                picture->pixels.data() + size_t(r) * picture->width, size_t(picture->width) * 4);
  overlay_x_ = x;
  overlay_y_ = y;
  damage_.add({x, y, overlay_->w, overlay_->h});
}

void SdlWindow::set_magnifier_band(const MagnifierBand* band) {
  if (band_surface_) {
    damage_.add({0, 0, band_surface_->w, band_surface_->h});
    SDL_FreeSurface(band_surface_);
    band_surface_ = nullptr;
  }
  band_.reset();
  if (!band || band->zoom <= 0) return;
  band_ = *band;
  render_band();
}

void SdlWindow::set_magnifying_glass(const MagnifyingGlass* glass) {
  if (!glass) {
    if (glass_copy_) SDL_FreeSurface(glass_copy_);
    glass_copy_ = nullptr;
    repaint_all();
    return;
  }
  if (!window_ || !canvas_) return;
  if (!glass_copy_) {
    present();  // the copy is what the user sees at this moment
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return;
    glass_copy_ = SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32, screen->format->format);
    if (!glass_copy_) return;
    SDL_BlitSurface(screen, nullptr, glass_copy_, nullptr);
  }
  glass_ = *glass;
  glass_drawn_ = false;
  draw_glass();
}

void SdlWindow::draw_glass() {
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (!screen || !glass_copy_) return;
  const PixelRect r = magnifying_glass_source(glass_copy_->w, glass_copy_->h, glass_);
  SDL_Rect src{r.x, r.y, r.width, r.height};
  SDL_Rect dst{0, 0, glass_copy_->w, glass_copy_->h};
  SDL_BlitScaled(glass_copy_, &src, screen, &dst);
  SDL_UpdateWindowSurface(window_);
  glass_drawn_ = true;
}

void SdlWindow::render_band() {
  if (!window_ || !canvas_) return;
  const int zoom = std::clamp(band_->zoom, 1, 10);
  if (band_font_zoom_ != zoom) {
    if (band_font_.font) TTF_CloseFont(band_font_.font);
    band_font_ = {};
    band_font_zoom_ = 0;
    std::vector<FontCandidate> files{{font_.file, false}};
    files.insert(files.end(), font_files_.begin(), font_files_.end());
    const CellSize big{std::min(font_.cell_width * zoom, kMaxCharWidth * 10),
                       std::min(font_.line_height * zoom, kMaxCharHeight * 10)};
    if (!open_sized_font(files, big, band_font_)) return;
    band_font_zoom_ = zoom;
  }
  const int visible = columns_ / zoom;
  const int cw = band_font_.cell_width;
  band_surface_ =
      SDL_CreateRGBSurfaceWithFormat(0, visible * cw, band_font_.line_height, 32, canvas_->format->format);
  if (!band_surface_) return;
  SDL_FillRect(band_surface_, nullptr, map(band_->background_colour));
  const SDL_Color bg{band_->background_colour.r, band_->background_colour.g, band_->background_colour.b, 255};
  const int shown = std::min<int>(int(band_->text.size()), visible);
  for (int i = 0; i < shown; ++i) {
    const uint8_t ch = uint8_t(band_->text[i]);
    if (!printable(ch)) continue;
    const Rgb& c = i == band_->highlight ? band_->highlight_colour : band_->text_colour;
    SDL_Surface* glyph =
        TTF_RenderGlyph32_Shaded(band_font_.font, cp1252_to_unicode(ch), {c.r, c.g, c.b, 255}, bg);
    if (!glyph) continue;
    SDL_Rect src{0, 0, std::min(glyph->w, cw), glyph->h};
    SDL_Rect dst{i * cw, 0, src.w, src.h};
    SDL_BlitSurface(glyph, &src, band_surface_, &dst);
    SDL_FreeSurface(glyph);
  }
  damage_.add({0, 0, band_surface_->w, band_surface_->h});
}

uint32_t SdlWindow::map(const Rgb& c) const {
  return SDL_MapRGB(canvas_->format, c.r, c.g, c.b);
}

// A character in an attribute, drawn once and kept: repainting the grid is
// then a copy per cell.
const uint32_t* SdlWindow::cell_pixels(uint8_t ch, uint8_t attr) {
  std::vector<uint32_t>& cell = cell_cache_[size_t(attr) << 8 | ch];
  if (!cell.empty()) return cell.data();
  if (cells_cached_ >= kMaxCachedCells) {
    for (auto& c : cell_cache_) c.clear();
    cells_cached_ = 0;
  }
  const Rgb& fg = palette_[attr & 0x0F];
  const Rgb& bg = palette_[attr >> 4];
  const int cw = font_.cell_width, lh = font_.line_height;
  cell.assign(size_t(cw) * lh, map(bg));
  ++cells_cached_;
  if (!printable(ch)) return cell.data();
  SDL_Surface* glyph = TTF_RenderGlyph32_Shaded(font_.font, cp1252_to_unicode(ch), {fg.r, fg.g, fg.b, 255},
                                                {bg.r, bg.g, bg.b, 255});
  if (!glyph) return cell.data();
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormatFrom(cell.data(), cw, lh, 32, cw * 4, canvas_->format->format);
  if (target) {
    SDL_Rect dst{std::max(0, (cw - glyph->w) / 2), 0, glyph->w, glyph->h};
    SDL_BlitSurface(glyph, nullptr, target, &dst);
    SDL_FreeSurface(target);
  }
  SDL_FreeSurface(glyph);
  return cell.data();
}

void SdlWindow::draw_run(int row, int begin, int end) {
  const int cw = font_.cell_width, lh = font_.line_height;
  const int stride = canvas_->pitch / 4;
  auto* base = static_cast<uint32_t*>(canvas_->pixels) + size_t(row) * lh * stride;
  for (int c = begin; c < end; ++c) {
    const size_t at = size_t(row) * columns_ + c;
    const uint8_t ch = chars_ ? chars_[at] : ' ';
    const uint8_t attr = attrs_ ? attrs_[at] : 0x0F;
    const uint32_t* src = cell_pixels(ch, attr);
    uint32_t* dst = base + c * cw;
    for (int y = 0; y < lh; ++y) std::memcpy(dst + size_t(y) * stride, src + size_t(y) * cw, size_t(cw) * 4);
  }
}

void SdlWindow::draw_dirty_cells() {
  for (int r = 0; r < rows_; ++r) {
    const int b = dirty_begin_[r], e = dirty_end_[r];
    if (b >= e) continue;
    draw_run(r, b, e);
    damage_.add(cell_rect(b, r, e - b));
    dirty_begin_[r] = dirty_end_[r] = 0;
  }
}

void SdlWindow::compose(SDL_Surface* screen, const SDL_Rect& area) {
  SDL_SetClipRect(screen, &area);
  const SDL_Rect grid{0, 0, canvas_->w, canvas_->h};
  SDL_Rect inside = intersect(area, grid);
  if (inside.w > 0 && inside.h > 0) {
    SDL_Rect dst = inside;
    SDL_BlitSurface(canvas_, &inside, screen, &dst);
  }
  // Whatever lies beyond the grid is black.
  const uint32_t black = SDL_MapRGB(screen->format, 0, 0, 0);
  SDL_Rect right{canvas_->w, area.y, std::max(0, area.x + area.w - canvas_->w), area.h};
  SDL_Rect below{area.x, canvas_->h, area.w, std::max(0, area.y + area.h - canvas_->h)};
  if (right.w > 0) SDL_FillRect(screen, &right, black);
  if (below.h > 0) SDL_FillRect(screen, &below, black);
  if (overlay_) {
    SDL_Rect dst{overlay_x_, overlay_y_, overlay_->w, overlay_->h};
    SDL_BlitSurface(overlay_, nullptr, screen, &dst);
  }
  if (caret_visible_) {
    SDL_Rect caret = caret_rect();
    const size_t at = size_t(caret_row_) * columns_ + caret_column_;
    const Rgb& c = palette_[(attrs_ ? attrs_[at] : 0x0F) & 0x0F];
    SDL_FillRect(screen, &caret, SDL_MapRGB(screen->format, c.r, c.g, c.b));
  }
  // The band lies over everything, the caret of a row under it included.
  if (band_surface_) {
    SDL_Rect dst{0, 0, band_surface_->w, band_surface_->h};
    SDL_BlitSurface(band_surface_, nullptr, screen, &dst);
  }
  SDL_SetClipRect(screen, nullptr);
}

void SdlWindow::present() {
  if (!window_ || !canvas_ || !font_.font) return;
  draw_dirty_cells();
  if (glass_copy_) {
    // The glass covers the window; what changed under it is drawn when it
    // goes (the damage is kept until then).
    if (!glass_drawn_) draw_glass();
    return;
  }
  if (damage_.rects.empty()) return;
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (!screen) return;
  const SDL_Rect whole{0, 0, screen->w, screen->h};
  std::vector<SDL_Rect> shown;
  for (const SDL_Rect& r : damage_.rects) {
    const SDL_Rect clipped = intersect(r, whole);
    if (clipped.w <= 0 || clipped.h <= 0) continue;
    compose(screen, clipped);
    shown.push_back(clipped);
  }
  damage_.clear();
  if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window_, shown.data(), int(shown.size()));
}

bool SdlWindow::pointer_position(int& x, int& y, bool on_screen) const {
  if (!window_) return false;
  if (on_screen) {
    SDL_GetGlobalMouseState(&x, &y);
  } else {
    // Relative to the drawing area even when the pointer is outside it.
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window_, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
  }
  return true;
}

uint8_t SdlWindow::modifiers_now() const {
  SDL_PumpEvents();
  return modifiers_from_sdl(uint16_t(SDL_GetModState()));
}

void SdlWindow::work_area(int& width, int& height) const {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) {
    width = r.w;
    height = r.h;
  } else {
    width = 1024;
    height = 734;
  }
}

void SdlWindow::translate_key_down(const SDL_KeyboardEvent& key, EventQueue& queue) {
  const uint8_t mods = modifiers_from_sdl(key.keysym.mod);
  const uint16_t code = vk_from_sdl(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  // F10 is the system's menu key: it never reaches the program.
  if (code == 0 || code == vk::kF10) return;
  const bool alt = mods & kModAlt, control = mods & kModControl;
  if (code == vk::kF1 + 3 && alt && !control) {  // Alt+F4 closes, as everywhere
    queue.push({.type = EventType::Close});
    return;
  }
  queue.push({.type = EventType::KeyDown, .vk = code, .mods = mods, .system = alt && !control});
  if (const uint8_t ch = control_char_for_key(code, mods))
    queue.push({.type = EventType::Char, .ch = ch, .mods = mods});
}

void SdlWindow::translate(const SDL_Event& e, EventQueue& queue) {
  switch (e.type) {
    case SDL_QUIT:
      queue.push({.type = EventType::Close});
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          queue.push({.type = EventType::Close});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          queue.push({.type = EventType::FocusGained,
                      .buttons_down = SDL_GetGlobalMouseState(nullptr, nullptr) != 0});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          queue.push({.type = EventType::FocusLost});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          repaint_all();
          queue.push({.type = EventType::Expose});
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          repaint_all();
          queue.push({.type = EventType::Resize});
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      translate_key_down(e.key, queue);
      break;
    case SDL_KEYUP: {
      const uint16_t code = vk_from_sdl(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
      if (code != 0 && code != vk::kF10)
        queue.push({.type = EventType::KeyUp, .vk = code, .mods = modifiers_from_sdl(e.key.keysym.mod)});
      break;
    }
    case SDL_TEXTINPUT: {
      const uint8_t mods = modifiers_from_sdl(uint16_t(SDL_GetModState()));
      if (!text_input_counts(mods)) break;
      uint8_t bytes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
      const int n = cp1252_text_bytes(e.text.text, bytes, int(sizeof bytes));
      for (int i = 0; i < n; ++i) queue.push({.type = EventType::Char, .ch = bytes[i], .mods = mods});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int8_t button = 0;
      if (e.button.button == SDL_BUTTON_LEFT) button = 1;
      if (e.button.button == SDL_BUTTON_RIGHT) button = 2;
      if (e.button.button == SDL_BUTTON_MIDDLE) button = 3;
      const EventType type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButton : EventType::MouseRelease;
      if (button)
        queue.push({.type = type, .button = button, .x = int16_t(e.button.x), .y = int16_t(e.button.y)});
      break;
    }
    case SDL_MOUSEMOTION:
      // Only a drag matters (the glass follows it); plain moves would flood the queue.
      if (e.motion.which != SDL_TOUCH_MOUSEID && e.motion.state != 0)
        queue.push({.type = EventType::MouseMove, .x = int16_t(e.motion.x), .y = int16_t(e.motion.y)});
      break;
    case SDL_MOUSEWHEEL: {
      int y = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      if (y != 0) queue.push({.type = EventType::MouseWheel, .wheel = int16_t(std::clamp(y, -1000, 1000))});
      break;
    }
    default:
      break;  // our own wake-ups and everything else carry nothing
  }
}

void SdlWindow::pump(EventQueue& queue) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) translate(e, queue);
  stop_idle_beep();
  present();
}

void SdlWindow::wait(int timeout_ms) {
  if (!events_.empty()) return;
  present();
  // While a beep device is open, come back to close it once it is quiet.
  if (beep_device_ && (timeout_ms < 0 || timeout_ms > 250)) timeout_ms = 250;
  if (!window_) {
    woken_.wait_for(timeout_ms, [this] { return !events_.empty(); });
    return;
  }
  SDL_Event e;
  const int got = timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
  if (got) translate(e, events_);
  stop_idle_beep();
}

void SdlWindow::wake() {
  woken_.wake();
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
}

}  // namespace cantoria::platform::sdl
