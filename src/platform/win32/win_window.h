// The console window on the Windows API: window class "SnWinCrt", the text
// grid drawn with GDI in runs of equal attributes, the system caret, and the
// window's key, character, mouse and focus messages turned into events.
//
// Everything here runs on the user-interface thread except wake(). The
// waits sleep in MsgWaitForMultipleObjects, so any message for the thread
// (a key, a posted sound-done message, a paint) or wake() ends them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"

namespace cantoria::platform::win32 {

inline constexpr wchar_t kConsoleClassName[] = L"SnWinCrt";

class Win32Window final : public Window {
 public:
  explicit Win32Window(EventQueue& events);
  ~Win32Window() override;

  bool create(const WindowSettings& settings) override;
  bool created() const override { return hwnd_ != nullptr; }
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
  uintptr_t native_handle() const override { return reinterpret_cast<uintptr_t>(hwnd_); }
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

  HWND hwnd() const { return hwnd_; }
  int cell_width() const { return cell_width_; }
  int line_height() const { return line_height_; }

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  bool make_font(const WindowSettings& settings);
  void paint();
  void draw_cells(HDC dc, int row, int begin, int end);
  void draw_band(HDC dc);
  void draw_glass(HDC dc);
  void release_glass();
  RECT cell_rect(int column, int row, int count) const;
  COLORREF colour(int index) const;
  void place_caret();
  void push_key(EventType type, WPARAM vk, bool system);
  void push_mouse(EventType type, int8_t button, LPARAM lparam);
  void min_max_info(MINMAXINFO* info) const;

  EventQueue& events_;
  HANDLE wake_event_ = nullptr;
  HWND hwnd_ = nullptr;
  bool destroying_ = false;
  std::wstring title_;

  HFONT font_ = nullptr;
  WindowSettings settings_;
  int cell_width_ = 8, line_height_ = 16, ascent_ = 12, overhang_ = 0;

  const uint8_t* chars_ = nullptr;
  const uint8_t* attrs_ = nullptr;
  int columns_ = 80, rows_ = 25;
  Rgb palette_[16];

  bool caret_wanted_ = false;  // the console wants it shown
  bool caret_created_ = false;
  bool caret_shown_ = false;
  int caret_column_ = 0, caret_row_ = 0;

  std::vector<uint32_t> overlay_pixels_;
  int overlay_width_ = 0, overlay_height_ = 0, overlay_x_ = 0, overlay_y_ = 0;

  std::optional<MagnifierBand> band_;
  HFONT band_font_ = nullptr;
  int band_font_zoom_ = 0;

  // The magnifying glass: the client area as it was when the glass came, in
  // a memory bitmap, drawn enlarged instead of the cells while it is shown.
  HDC glass_dc_ = nullptr;
  HBITMAP glass_bitmap_ = nullptr;
  HGDIOBJ glass_old_bitmap_ = nullptr;
  int glass_width_ = 0, glass_height_ = 0;
  MagnifyingGlass glass_;
};

}  // namespace cantoria::platform::win32
