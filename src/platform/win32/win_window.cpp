#include "platform/win32/win_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "platform/win32/win_ui_text.h"

namespace cantoria::platform::win32 {
namespace {

constexpr Rgb kDefaultPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},   {0, 255, 255},   {255, 0, 0},     {142, 0, 142},
    {68, 34, 34},    {192, 192, 192}, {40, 40, 40},  {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0}, {255, 255, 255},
};

constexpr wchar_t kDefaultFace[] = L"Lucida Console";

// Bytes with no picture of their own (control codes, the holes of the code
// page) are drawn as blanks rather than as the font's box.
wchar_t shown_char(uint8_t ch) {
  if (ch < 32 || ch == 127) return L' ';
  switch (ch) {
    case 0x81:
    case 0x8D:
    case 0x8F:
    case 0x90:
    case 0x9D:
      return L' ';
    default:
      return static_cast<wchar_t>(cp1252_to_unicode(ch));
  }
}

uint8_t modifiers_held() {
  uint8_t m = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) m |= kModShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) m |= kModControl;
  if (GetKeyState(VK_MENU) & 0x8000) m |= kModAlt;
  return m;
}

bool register_class(WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kConsoleClassName, &wc)) return true;
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  // The program's own icon (resource 1, cmake/windows/program.rc); the
  // system's plain one for a program built without it (the tests).
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kConsoleClassName;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

Win32Window::Win32Window(EventQueue& events) : events_(events) {
  wake_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette_);
}

Win32Window::~Win32Window() {
  release_glass();
  destroy();
  if (band_font_) DeleteObject(band_font_);
  if (wake_event_) CloseHandle(wake_event_);
}

// The font of the settings; a size left at 0 follows the work area, so the
// grid fills a screen of any size as it does at 1024 x 768.
bool Win32Window::make_font(const WindowSettings& settings) {
  int work_w = 0, work_h = 0;
  work_area(work_w, work_h);
  const int width = settings.char_width > 0 ? settings.char_width : int(std::lround(work_w * 13.0 / 1024));
  const int height = settings.char_height > 0 ? settings.char_height : int(std::lround(work_h * 28.0 / 734));
  const std::wstring face =
      settings.font_face.empty() ? std::wstring(kDefaultFace) : wide_from_cp1252(settings.font_face);
  font_ = CreateFontW(height, width, 0, 0, settings.weight > 0 ? settings.weight : FW_BOLD, FALSE, FALSE,
                      FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      FIXED_PITCH | FF_MODERN, face.c_str());
  if (!font_) return false;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  cell_width_ = std::max<int>(1, tm.tmAveCharWidth);
  line_height_ = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  ascent_ = tm.tmAscent;
  overhang_ = tm.tmOverhang;
  return true;
}

bool Win32Window::create(const WindowSettings& settings) {
  if (hwnd_) return true;
  settings_ = settings;
  if (!register_class(&Win32Window::window_proc) || !make_font(settings)) return false;
  const int frame_w = GetSystemMetrics(SM_CXSIZEFRAME), frame_h = GetSystemMetrics(SM_CYSIZEFRAME);
  const int width = 2 * frame_w + columns_ * cell_width_;
  const int height = 2 * frame_h + rows_ * line_height_ + GetSystemMetrics(SM_CYCAPTION);
  if (title_.empty()) title_ = wide_from_cp1252(settings.title);
  hwnd_ = CreateWindowExW(0, kConsoleClassName, title_.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) {
    DeleteObject(font_);
    font_ = nullptr;
    return false;
  }
  ShowWindow(hwnd_, settings.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  return true;
}

void Win32Window::destroy() {
  if (hwnd_) {
    destroying_ = true;
    if (caret_created_) DestroyCaret();
    caret_created_ = caret_shown_ = false;
    DestroyWindow(hwnd_);
    destroying_ = false;
    hwnd_ = nullptr;
  }
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

void Win32Window::attach_grid(const uint8_t* chars, const uint8_t* attrs, int columns, int rows) {
  chars_ = chars;
  attrs_ = attrs;
  if (columns > 0 && rows > 0) {
    columns_ = columns;
    rows_ = rows;
  }
  repaint_all();
}

void Win32Window::set_palette(const Rgb colours[16]) {
  std::copy(colours, colours + 16, palette_);
  repaint_all();
}

RECT Win32Window::cell_rect(int column, int row, int count) const {
  const int x = column * cell_width_ + overhang_, y = row * line_height_;
  return {x, y, x + count * cell_width_, y + line_height_};
}

COLORREF Win32Window::colour(int index) const {
  const Rgb& c = palette_[index & 0x0F];
  return RGB(c.r, c.g, c.b);
}

void Win32Window::invalidate(int row, int col_begin, int col_end) {
  if (!hwnd_ || row < 0 || row >= rows_) return;
  col_begin = std::clamp(col_begin, 0, columns_);
  col_end = std::clamp(col_end, 0, columns_);
  if (col_begin >= col_end) return;
  const RECT r = cell_rect(col_begin, row, col_end - col_begin);
  InvalidateRect(hwnd_, &r, FALSE);
}

void Win32Window::scrolled_up(bool fast) {
  if (!hwnd_) return;
  // Copying pixels is only right when the window is in front and wholly on
  // the screen; otherwise covered parts would move up as garbage.
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  const bool visible_whole =
      GetForegroundWindow() == hwnd_ && outer.bottom < GetSystemMetrics(SM_CYSCREEN) - 32;
  if (!fast || !visible_whole) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    return;
  }
  // What is pending is drawn first, so the copy moves up finished rows.
  UpdateWindow(hwnd_);
  RECT grid{0, 0, columns_ * cell_width_ + overhang_, rows_ * line_height_};
  ScrollWindowEx(hwnd_, 0, -line_height_, &grid, &grid, nullptr, nullptr, 0);
  const RECT bottom = cell_rect(0, rows_ - 1, columns_);
  InvalidateRect(hwnd_, &bottom, FALSE);
}

void Win32Window::repaint_all() {
  band_.reset();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Window::draw_cells(HDC dc, int row, int begin, int end) {
  wchar_t text[512];
  INT advances[512];
  int c = begin;
  while (c < end) {
    const size_t at = size_t(row) * columns_;
    const uint8_t attr = attrs_ ? attrs_[at + c] : 0x0F;
    int n = 0;
    const int start = c;
    while (c < end && n < 512 && (attrs_ ? attrs_[at + c] : 0x0F) == attr) {
      text[n] = shown_char(chars_ ? chars_[at + c] : ' ');
      advances[n] = cell_width_;
      ++n;
      ++c;
    }
    SetTextColor(dc, colour(attr & 0x0F));
    SetBkColor(dc, colour(attr >> 4));
    const RECT r = cell_rect(start, row, n);
    ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, text, UINT(n), advances);
  }
}

void Win32Window::draw_band(HDC dc) {
  const int zoom = std::clamp(band_->zoom, 1, 10);
  if (band_font_zoom_ != zoom) {
    if (band_font_) DeleteObject(band_font_);
    const std::wstring face =
        settings_.font_face.empty() ? std::wstring(kDefaultFace) : wide_from_cp1252(settings_.font_face);
    band_font_ = CreateFontW(line_height_ * zoom, cell_width_ * zoom, 0, 0,
                             settings_.weight > 0 ? settings_.weight : FW_BOLD, FALSE, FALSE, FALSE,
                             ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             FIXED_PITCH | FF_MODERN, face.c_str());
    band_font_zoom_ = band_font_ ? zoom : 0;
    if (!band_font_) return;
  }
  HGDIOBJ old = SelectObject(dc, band_font_);
  const int cw = cell_width_ * zoom, lh = line_height_ * zoom;
  const int visible = columns_ / zoom;
  for (int i = 0; i < visible; ++i) {
    const uint8_t ch = i < int(band_->text.size()) ? uint8_t(band_->text[size_t(i)]) : ' ';
    const Rgb& fg = i == band_->highlight ? band_->highlight_colour : band_->text_colour;
    SetTextColor(dc, RGB(fg.r, fg.g, fg.b));
    SetBkColor(dc, RGB(band_->background_colour.r, band_->background_colour.g, band_->background_colour.b));
    const RECT r{i * cw, 0, (i + 1) * cw, lh};
    const wchar_t glyph = shown_char(ch);
    ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, &glyph, 1, nullptr);
  }
  SelectObject(dc, old);
}

void Win32Window::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (glass_dc_) {
    // The glass covers the window; what changed under it is drawn when it
    // goes, as the whole client area is repainted then.
    draw_glass(dc);
    EndPaint(hwnd_, &ps);
    return;
  }
  HGDIOBJ old = SelectObject(dc, font_);
  const RECT& p = ps.rcPaint;
  const int col_begin = std::max(0, int(p.left) / cell_width_);
  const int col_end = std::min(columns_, int(p.right + cell_width_ - 1) / cell_width_);
  const int row_begin = std::max(0, int(p.top) / line_height_);
  const int row_end = std::min(rows_, int(p.bottom + line_height_ - 1) / line_height_);
  for (int r = row_begin; r < row_end && col_begin < col_end; ++r) draw_cells(dc, r, col_begin, col_end);
  SelectObject(dc, old);
  if (!overlay_pixels_.empty()) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = overlay_width_;
    bi.bmiHeader.biHeight = -overlay_height_;  // rows top to bottom
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, overlay_x_, overlay_y_, DWORD(overlay_width_), DWORD(overlay_height_), 0, 0, 0,
                      UINT(overlay_height_), overlay_pixels_.data(), &bi, DIB_RGB_COLORS);
  }
  if (band_) draw_band(dc);
  EndPaint(hwnd_, &ps);
}

// The caret is the system's: it exists only while the window has the focus,
// so it is made on focus and placed again whenever the console moves it.
void Win32Window::place_caret() {
  if (!hwnd_) return;
  const bool has_focus = GetFocus() == hwnd_;
  if (has_focus && !caret_created_) {
    caret_created_ = CreateCaret(hwnd_, nullptr, cell_width_, 2) != 0;
    caret_shown_ = false;
  }
  if (!caret_created_) return;
  const int y = std::min(caret_row_ * line_height_ + ascent_, (caret_row_ + 1) * line_height_ - 2);
  SetCaretPos(caret_column_ * cell_width_ + overhang_, y);
  if (caret_wanted_ && !caret_shown_) caret_shown_ = ShowCaret(hwnd_) != 0;
  if (!caret_wanted_ && caret_shown_) {
    HideCaret(hwnd_);
    caret_shown_ = false;
  }
}

void Win32Window::set_caret(bool visible, int column, int row) {
  caret_wanted_ = visible;
  caret_column_ = std::clamp(column, 0, columns_ - 1);
  caret_row_ = std::clamp(row, 0, rows_ - 1);
  place_caret();
}

void Win32Window::set_title(std::string_view title_cp1252) {
  title_ = wide_from_cp1252(title_cp1252);
  if (hwnd_) SetWindowTextW(hwnd_, title_.c_str());
}

void Win32Window::show(ShowState state) {
  if (!hwnd_) return;
  switch (state) {
    case ShowState::Normal:
      ShowWindow(hwnd_, SW_SHOWNORMAL);
      break;
    case ShowState::Restore:
      ShowWindow(hwnd_, SW_RESTORE);
      break;
    case ShowState::Minimized:
      ShowWindow(hwnd_, SW_MINIMIZE);
      break;
    case ShowState::Hidden:
      ShowWindow(hwnd_, SW_HIDE);
      break;
    case ShowState::Foreground:
      if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
      ShowWindow(hwnd_, SW_SHOW);
      SetForegroundWindow(hwnd_);
      break;
  }
}

bool Win32Window::focused() const {
  return hwnd_ && GetFocus() == hwnd_;
}

void Win32Window::beep() {
  MessageBeep(MB_OK);
}

void Win32Window::set_overlay(const Picture* picture, int x, int y) {
  if (hwnd_ && !overlay_pixels_.empty()) {
    const RECT old{overlay_x_, overlay_y_, overlay_x_ + overlay_width_, overlay_y_ + overlay_height_};
    InvalidateRect(hwnd_, &old, TRUE);
  }
  overlay_pixels_.clear();
  overlay_width_ = overlay_height_ = 0;
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->pixels.size() < size_t(picture->width) * picture->height)
    return;
  overlay_pixels_.assign(picture->pixels.begin(),
                         picture->pixels.begin() + size_t(picture->width) * picture->height);
  overlay_width_ = picture->width;
  overlay_height_ = picture->height;
  overlay_x_ = x;
  overlay_y_ = y;
  if (hwnd_) {
    const RECT now{x, y, x + overlay_width_, y + overlay_height_};
    InvalidateRect(hwnd_, &now, FALSE);
  }
}

void Win32Window::set_magnifier_band(const MagnifierBand* band) {
  if (hwnd_ && band_) {
    // Uncovering the band redraws the cells under it.
    const RECT old{0, 0, columns_ * cell_width_ + overhang_, line_height_ * std::clamp(band_->zoom, 1, 10)};
    InvalidateRect(hwnd_, &old, FALSE);
  }
  band_.reset();
  if (!band || band->zoom <= 0) return;
  band_ = *band;
  if (hwnd_) {
    const RECT now{0, 0, columns_ * cell_width_ + overhang_, line_height_ * std::clamp(band->zoom, 1, 10)};
    InvalidateRect(hwnd_, &now, FALSE);
  }
}

void Win32Window::set_magnifying_glass(const MagnifyingGlass* glass) {
  if (!glass) {
    if (!glass_dc_) return;
    release_glass();
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
    return;
  }
  if (!hwnd_) return;
  if (!glass_dc_) {
    UpdateWindow(hwnd_);  // the copy is what the user sees at this moment
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    HDC window_dc = GetDC(hwnd_);
    if (!window_dc) return;
    glass_dc_ = CreateCompatibleDC(window_dc);
    glass_bitmap_ = glass_dc_ ? CreateCompatibleBitmap(window_dc, client.right, client.bottom) : nullptr;
    if (glass_bitmap_) {
      glass_old_bitmap_ = SelectObject(glass_dc_, glass_bitmap_);
      BitBlt(glass_dc_, 0, 0, client.right, client.bottom, window_dc, 0, 0, SRCCOPY);
      glass_width_ = client.right;
      glass_height_ = client.bottom;
    }
    ReleaseDC(hwnd_, window_dc);
    if (!glass_bitmap_) {
      release_glass();
      return;
    }
  }
  glass_ = *glass;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32Window::draw_glass(HDC dc) {
  const PixelRect r = magnifying_glass_source(glass_width_, glass_height_, glass_);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, 0, 0, glass_width_, glass_height_, glass_dc_, r.x, r.y, r.width, r.height, SRCCOPY);
}

void Win32Window::release_glass() {
  if (glass_dc_ && glass_old_bitmap_) SelectObject(glass_dc_, glass_old_bitmap_);
  if (glass_bitmap_) DeleteObject(glass_bitmap_);
  if (glass_dc_) DeleteDC(glass_dc_);
  glass_dc_ = nullptr;
  glass_bitmap_ = nullptr;
  glass_old_bitmap_ = nullptr;
}

uint8_t Win32Window::modifiers_now() const {
  uint8_t m = 0;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) m |= kModShift;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) m |= kModControl;
  if (GetAsyncKeyState(VK_MENU) & 0x8000) m |= kModAlt;
  return m;
}

bool Win32Window::pointer_position(int& x, int& y, bool on_screen) const {
  POINT p{};
  if (!GetCursorPos(&p)) return false;
  if (!on_screen) {
    if (!hwnd_) return false;
    ScreenToClient(hwnd_, &p);
  }
  x = p.x;
  y = p.y;
  return true;
}

void Win32Window::work_area(int& width, int& height) const {
  RECT r{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0) && r.right > r.left && r.bottom > r.top) {
    width = r.right - r.left;
    height = r.bottom - r.top;
  } else {
    width = 1024;
    height = 734;
  }
}

void Win32Window::min_max_info(MINMAXINFO* info) const {
  const int frame_w = GetSystemMetrics(SM_CXSIZEFRAME), frame_h = GetSystemMetrics(SM_CYSIZEFRAME);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int max_w = std::min(columns_ * cell_width_, GetSystemMetrics(SM_CXSCREEN)) + 2 * frame_w;
  const int max_h = std::min(caption + rows_ * line_height_, GetSystemMetrics(SM_CYSCREEN)) + 2 * frame_h;
  info->ptMaxSize = {max_w, max_h};
  info->ptMaxPosition = {0, 0};
  info->ptMaxTrackSize = {max_w, max_h};
  info->ptMinTrackSize = {2 * frame_w + 16 * cell_width_, 2 * frame_h + 4 * line_height_ + caption};
}

void Win32Window::push_key(EventType type, WPARAM vk, bool system) {
  Event e;
  e.type = type;
  e.vk = uint16_t(vk);
  e.mods = modifiers_held();
  e.system = system;
  events_.push(e);
}

void Win32Window::push_mouse(EventType type, int8_t button, LPARAM lparam) {
  Event e;
  e.type = type;
  e.button = button;
  e.x = int16_t(GET_X_LPARAM(lparam));
  e.y = int16_t(GET_Y_LPARAM(lparam));
  events_.push(e);
}

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->handle(hwnd, message, wparam, lparam);
}

LRESULT Win32Window::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_GETMINMAXINFO:
      min_max_info(reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_SIZE:
      events_.push({.type = EventType::Resize});
      break;
    case WM_KEYDOWN:
      push_key(EventType::KeyDown, wparam, false);
      return 0;  // never to the default procedure
    case WM_SYSKEYDOWN:
      // Alt keys and F10: the console takes the few it wants (Alt+Left and
      // Alt+Right), the system keeps its meaning for the rest (Alt+F4).
      push_key(EventType::KeyDown, wparam, true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      push_key(EventType::KeyUp, wparam, message == WM_SYSKEYUP);
      break;
    case WM_CHAR: {
      const int byte = unicode_to_cp1252(uint32_t(wparam));
      if (byte > 0) {
        Event e;
        e.type = EventType::Char;
        e.ch = uint8_t(byte);
        e.mods = modifiers_held();
        events_.push(e);
      }
      return 0;
    }
    // A button held keeps the pointer's messages coming to this window even
    // outside it, so a release is never lost.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetCapture(hwnd);
      push_mouse(EventType::MouseButton,
                 message == WM_LBUTTONDOWN   ? 1
                 : message == WM_RBUTTONDOWN ? 2
                                             : 3,
                 lparam);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!(wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
      push_mouse(EventType::MouseRelease,
                 message == WM_LBUTTONUP   ? 1
                 : message == WM_RBUTTONUP ? 2
                                           : 3,
                 lparam);
      return 0;
    case WM_MOUSEMOVE:
      // Only a move with a button held means anything to the console.
      if (wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) push_mouse(EventType::MouseMove, 0, lparam);
      return 0;
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
      if (delta != 0) {
        Event e;
        e.type = EventType::MouseWheel;
        e.wheel = int16_t(std::clamp(delta, -1000, 1000));
        events_.push(e);
      }
      return 0;
    }
    case WM_SETFOCUS: {
      const bool buttons =
          (GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON) | GetAsyncKeyState(VK_MBUTTON)) &
          0x8000;
      events_.push({.type = EventType::FocusGained, .buttons_down = buttons});
      place_caret();
      return 0;
    }
    case WM_KILLFOCUS:
      if (caret_created_) DestroyCaret();
      caret_created_ = caret_shown_ = false;
      events_.push({.type = EventType::FocusLost});
      return 0;
    case WM_CLOSE:
      // The console ends the program and destroys the window itself.
      events_.push({.type = EventType::Close});
      return 0;
    case WM_DESTROY:
      if (!destroying_) {
        // Someone else destroyed our window: the program ends at the next pump.
        hwnd_ = nullptr;
        events_.push({.type = EventType::Close});
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void Win32Window::pump(EventQueue& queue) {
  (void)queue;  // the window procedure posts into the platform's queue, which this is
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      events_.push({.type = EventType::Close});
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Window::wait(int timeout_ms) {
  if (!events_.empty()) return;
  if (hwnd_) UpdateWindow(hwnd_);
  const DWORD timeout = timeout_ms < 0 ? INFINITE : DWORD(timeout_ms);
  MsgWaitForMultipleObjectsEx(1, &wake_event_, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Window::wake() {
  SetEvent(wake_event_);
}

}  // namespace cantoria::platform::win32
