// The console window on SDL2: the text grid drawn with SDL2_ttf into an
// off-screen canvas, copied to the window surface where it changed, with the
// picture overlay, the magnifier band and the caret on top.
//
// Everything here runs on the user-interface thread except wake().
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_font.h"

namespace cantoria::platform::sdl {

// The window system's id of a window (the X11 window), 0 when unknown.
// Kept apart because the window system's headers define names like Expose.
uintptr_t native_window_id(SDL_Window* window);

class SdlWindow final : public Window {
 public:
  explicit SdlWindow(EventQueue& events);
  ~SdlWindow() override;

  bool create(const WindowSettings& settings) override;
  bool created() const override { return window_ != nullptr; }
  void destroy() override;
  void attach_grid(const uint8_t* chars, const uint8_t* attrs, int columns, int rows) override;
  void set_palette(const Rgb colours[16]) override;
  void invalidate(int row, int col_begin, int col_end) override;
  void scrolled_up(bool fast) override;
  void repaint_all() override;
  void set_caret(bool visible, int column, int row) override;
  void set_title(std::string_view title_cp1252) override;
  void show(ShowState state) override;
  bool focused() const override;
  uintptr_t native_handle() const override;
  void beep() override;
  void set_overlay(const Picture* picture, int x, int y) override;
  void set_magnifier_band(const MagnifierBand* band) override;
  void set_magnifying_glass(const MagnifyingGlass* glass) override;
  uint8_t modifiers_now() const override;
  bool pointer_position(int& x, int& y, bool on_screen) const override;
  void work_area(int& width, int& height) const override;
  void pump(EventQueue& queue) override;
  void wait(int timeout_ms) override;
  void wake() override;

  // Draws what changed and copies it to the screen (also done by pump and
  // before every wait). Public for the benchmarks.
  void present();
  SDL_Window* sdl_window() const { return window_; }
  int cell_width() const { return font_.cell_width; }
  int line_height() const { return font_.line_height; }

 private:
  struct Damage {
    std::vector<SDL_Rect> rects;
    void add(const SDL_Rect& r);
    void clear() { rects.clear(); }
  };

  void translate(const SDL_Event& e, EventQueue& queue);
  void translate_key_down(const SDL_KeyboardEvent& key, EventQueue& queue);
  void draw_dirty_cells();
  void draw_run(int row, int begin, int end);
  const uint32_t* cell_pixels(uint8_t ch, uint8_t attr);
  void render_band();
  void draw_glass();
  void compose(SDL_Surface* screen, const SDL_Rect& area);
  SDL_Rect cell_rect(int column, int row, int count = 1) const;
  SDL_Rect caret_rect() const;
  uint32_t map(const Rgb& c) const;
  void release_surfaces();
  void stop_idle_beep();

  EventQueue& events_;
  uint32_t wake_event_ = 0;
  SDL_Window* window_ = nullptr;
  WindowSettings settings_;
  std::vector<FontCandidate> font_files_;
  SizedFont font_;
  std::string title_utf8_;

  // The grid belongs to the console; we only read it.
  const uint8_t* chars_ = nullptr;
  const uint8_t* attrs_ = nullptr;
  int columns_ = 80, rows_ = 25;
  Rgb palette_[16];

  // Cells changed since the last present: [begin, end) per row.
  std::vector<int> dirty_begin_, dirty_end_;
  SDL_Surface* canvas_ = nullptr;  // the whole grid, in the screen's pixel format
  Damage damage_;

  // Finished cells (a character in an attribute), made on first use.
  std::vector<std::vector<uint32_t>> cell_cache_;
  size_t cells_cached_ = 0;

  bool caret_visible_ = false;
  int caret_column_ = 0, caret_row_ = 0;

  SDL_Surface* overlay_ = nullptr;
  int overlay_x_ = 0, overlay_y_ = 0;

  std::optional<MagnifierBand> band_;
  SizedFont band_font_;
  int band_font_zoom_ = 0;
  SDL_Surface* band_surface_ = nullptr;

  // The magnifying glass: the window as it was when the glass came, drawn
  // enlarged over everything until it goes.
  SDL_Surface* glass_copy_ = nullptr;
  MagnifyingGlass glass_;
  bool glass_drawn_ = false;

  SDL_AudioDeviceID beep_device_ = 0;
  uint32_t beep_until_ = 0;  // SDL ticks
  bool beep_unavailable_ = false;

  // Before the window exists SDL can only poll, so waits sleep here instead.
  WakeSignal woken_;
};

}  // namespace cantoria::platform::sdl
