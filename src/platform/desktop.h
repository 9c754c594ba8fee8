// The other windows of the desktop and the keyboard and mouse they listen
// to: which window the user works in, the top-level windows with their
// titles and states, commands to them, and keys and clicks sent as if the
// user made them.
//
// Keys are Windows virtual-key codes (as everywhere at the seam); a backend
// maps them to its own keys in one table. Characters are Unicode code
// points. Titles are UTF-8, whatever the window wrote. Every operation
// answers false when it could not be done (no window system, a window that
// went away meanwhile, a key the keyboard cannot make); none of them waits
// for the other program: the caller paces its input and pumps in between.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cantoria::platform {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct DesktopWindow {
  uintptr_t id = 0;   // in the terms of Window::native_handle()
  std::string title;  // UTF-8, possibly empty
  bool visible = false;
  bool minimised = false;
  bool enabled = true;  // takes input (a window system may not tell)
};

enum class WindowCommand { close, normal, maximise, minimise };

// The accents a keyboard may type as a dead key before the base letter.
enum class DeadKey { grave, acute, circumflex, tilde, diaeresis };

class Desktop {
 public:
  virtual ~Desktop() = default;

  // Whether a window system is reachable at all, and whether it takes
  // synthetic keys and clicks from us.
  virtual bool has_windows() { return false; }
  virtual bool has_input() { return false; }

  // The window that has the user's attention; false when nobody can tell.
  virtual bool foreground_window(uintptr_t& window) = 0;
  // The top-level window that holds the keyboard focus; false when none.
  virtual bool focus_window(uintptr_t&) { return false; }
  // The top-level windows, the topmost first.
  virtual bool list_windows(std::vector<DesktopWindow>&) { return false; }
  virtual bool window_title(uintptr_t, std::string&) { return false; }
  // The window's outer rectangle on the screen (its frame included) and the
  // width of the frame's left edge.
  virtual bool window_rect(uintptr_t, ScreenRect&, int& frame_width) { return false; }
  // NORMAL and MAXIMIZA also bring the window forward with the focus.
  virtual bool command_window(uintptr_t, WindowCommand) { return false; }
  virtual bool screen_size(int&, int&) { return false; }

  // One key going down or up.
  virtual bool virtual_key(int, bool) { return false; }
  // Whether some key of the current layout types the character (with Shift
  // or the third-level key where needed), and whether it has the dead key.
  virtual bool layout_has_character(char32_t) { return false; }
  virtual bool layout_has_dead_key(DeadKey) { return false; }
  // Presses and releases the keys that type the character, modifiers
  // included; a character the layout lacks is typed on a spare key lent to
  // it for the while.
  virtual bool type_character(char32_t) { return false; }
  virtual bool type_dead_key(DeadKey) { return false; }
  // The key that carries the character, down or up, without any modifier.
  virtual bool character_key(char32_t, bool) { return false; }

  virtual bool mouse_move(int, int) { return false; }
  virtual bool mouse_button(bool) { return false; }  // the left button
};

// The window system's desktop when one is reachable, else one that can do
// nothing (every operation answers false).
std::unique_ptr<Desktop> make_desktop();

}  // namespace cantoria::platform
