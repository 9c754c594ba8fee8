// The notation of scripted keys (the runner's --keys and tests):
//
//   plain characters     typed as themselves (UTF-8 in, Windows-1252 typed)
//   {Enter} {Esc} {Tab} {Bksp} {Del} {Ins} {Home} {End} {PgUp} {PgDn}
//   {Up} {Down} {Left} {Right} {F1} ... {F12} {Space} {Break} {Shift} {Ctrl} {Alt}
//   modifiers joined with "+": {Ctrl+Left} {Shift+Ins} {Alt+q} {Ctrl+Alt+F9}
//   {{                   a literal "{"
//   {LClick} {RClick} {MClick} {WheelUp} {WheelDown}
//   {LClick x,y}         a click at that point of the window (pixels)
//   {Press:f} {Release:f}   only the key-down or only the key-up (braille chords)
//   {Focus} {FocusHeld} {Blur}   the window gains the focus (with a mouse
//                        button held) or loses it
//   {Close}              the user closes the window
//   {Wait N}             the next key comes N milliseconds after the one
//                        before it (virtual time with the fast clock), so a
//                        key can be pressed while a long command runs
//
// Line breaks are not keys (type {Enter}), so a keys file may be split over
// lines. Names are not case-sensitive; a letter after a modifier names its key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"

namespace cantoria::platform {

// False with a Portuguese message in error (Windows-1252) for a name it does
// not know.
bool parse_key_notation(std::string_view utf8_text, std::vector<ScriptedKey>& keys, std::string& error);

}  // namespace cantoria::platform
