// The second byte of extended keys in the key queue (the first is 0), as the
// console's key translation makes them and every reader of keys tests them.
#pragma once

#include <cstdint>

namespace cantoria::key {

inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kF4 = 62;
inline constexpr uint8_t kF5 = 63;
inline constexpr uint8_t kF6 = 64;
inline constexpr uint8_t kF8 = 66;
inline constexpr uint8_t kF9 = 67;
inline constexpr uint8_t kF11 = 69;
inline constexpr uint8_t kF12 = 70;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kControlF1 = 94;  // Control+F1..F12 are 94..105
inline constexpr uint8_t kControlF4 = 97;
inline constexpr uint8_t kControlF5 = 98;
inline constexpr uint8_t kControlF8 = 101;
inline constexpr uint8_t kControlF9 = 102;
inline constexpr uint8_t kControlF11 = 104;
inline constexpr uint8_t kControlF12 = 105;
inline constexpr uint8_t kControlUp = 113;
inline constexpr uint8_t kControlDown = 114;
inline constexpr uint8_t kControlLeft = 115;
inline constexpr uint8_t kControlRight = 116;
inline constexpr uint8_t kControlEnd = 117;
inline constexpr uint8_t kControlPageDown = 118;
inline constexpr uint8_t kControlHome = 119;
inline constexpr uint8_t kAltDigitFirst = 120;  // Alt+1..Alt+9, then Alt+0 (129)
inline constexpr uint8_t kAltDigitLast = 129;
inline constexpr uint8_t kControlPageUp = 132;
inline constexpr uint8_t kShiftInsert = 254;
inline constexpr uint8_t kControlInsert = 255;

}  // namespace cantoria::key
