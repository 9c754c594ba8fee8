// Events that cross the platform seam. Backends (and their threads) only
// post these; the console turns them into key bytes, repaints and so on
// while the user-interface thread pumps.
#pragma once

#include <cstdint>

namespace cantoria::platform {

// Modifier bits carried by key and mouse events.
enum Modifier : uint8_t {
  kModShift = 1,
  kModControl = 2,
  kModAlt = 4,
};

// Windows virtual-key codes the console needs. Backends translate their own
// key symbols into these so the key translation above the seam is written once.
namespace vk {
inline constexpr uint16_t kCancel = 0x03;  // Control+Break
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kShift = 0x10;
inline constexpr uint16_t kControl = 0x11;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kSpace = 0x20;
inline constexpr uint16_t kPrior = 0x21;  // Page Up
inline constexpr uint16_t kNext = 0x22;   // Page Down
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as on Windows.
inline constexpr uint16_t kF1 = 0x70;  // F1..F12 are 0x70..0x7B
inline constexpr uint16_t kF10 = 0x79;
inline constexpr uint16_t kF11 = 0x7A;
inline constexpr uint16_t kF12 = 0x7B;
// The punctuation keys whose Control forms are control codes:
// Control+[ 27, Control+\ 28, Control+] 29.
inline constexpr uint16_t kOpenBracket = 0xDB;
inline constexpr uint16_t kBackslash = 0xDC;
inline constexpr uint16_t kCloseBracket = 0xDD;
}  // namespace vk

enum class EventType : uint8_t {
  None,
  KeyDown,       // vk, mods, system (Alt held as a system key)
  KeyUp,         // vk, mods
  Char,          // ch: the Windows-1252 byte the key produced (Control+A = 1, Enter = 13)
  MouseButton,   // button: 1 left, 2 right, 3 middle (press); x, y where
  MouseRelease,  // button, x, y: the button was let go
  MouseMove,     // x, y: the pointer moved while a button was held
  MouseWheel,    // wheel: >0 away from the user, <0 towards
  FocusGained,   // buttons_down: a mouse button was held when focus arrived
  FocusLost,
  Expose,          // the window needs a repaint
  Resize,          // the drawable area changed
  Close,           // the user closed the window
  AudioBlockDone,  // tag: the audio block with this tag finished playing
  Wake,            // nothing but a wake-up for a waiting loop
  Pause,           // tag: only in scripted keys, the next key comes tag ms later
};

struct Event {
  EventType type = EventType::None;
  uint16_t vk = 0;
  uint8_t ch = 0;
  uint8_t mods = 0;
  bool system = false;
  bool buttons_down = false;
  int8_t button = 0;
  int16_t wheel = 0;
  int16_t x = 0, y = 0;  // mouse events: where, in window pixels (when known)
  uint32_t tag = 0;
};

}  // namespace cantoria::platform
