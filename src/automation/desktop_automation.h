// Driving other programs as a user would: keys, text and clicks sent to the
// window that has the focus, and the top-level windows found by title.
// Keys are Windows virtual-key codes; text is Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/automation_state.h"
#include "forms/forms_runtime.h"

namespace cantoria {

// Virtual-key codes the commands name.
namespace vk {
constexpr int kBack = 8, kTab = 9, kReturn = 13, kShift = 16, kControl = 17, kAlt = 18, kEscape = 27;
constexpr int kPrior = 33, kNext = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr int kSnapshot = 44, kInsert = 45, kDelete = 46, kF1 = 112, kNumLock = 144;
}  // namespace vk

// The desktop, made on first use. When it has no windows (or cannot take
// keys and clicks, when `input` is asked for) the user is told once per run
// and false comes back: the command then does nothing and goes on.
platform::Desktop& desktop_of(AutomationState& st);
bool desktop_ready(FormsRuntime& rt, AutomationState& st, bool input);

// A key: a virtual key, or (vk 0) the key that carries a character, as the
// current layout places it.
struct SynthKey {
  int vk = 0;
  char32_t character = 0;
};

// Keys go down and up; after each event the console's own keys are handled,
// so keys that land in our own window keep their order.
bool key_down(FormsRuntime& rt, AutomationState& st, SynthKey key, int count, bool release);
bool key_up(FormsRuntime& rt, AutomationState& st, SynthKey key);
// The key with Control, Shift and Alt held as asked, then the pause.
bool press_key(FormsRuntime& rt, AutomationState& st, SynthKey key, bool control, bool shift, int pause_ms,
               bool alt);
// One character typed as the layout allows: directly, as a dead accent and
// its base letter, or on a lent key; below 32 as Control with the letter.
void type_char(FormsRuntime& rt, AutomationState& st, uint8_t c, int pause_ms);
// Every character with the pause after each; stops when the program ends.
void type_text(FormsRuntime& rt, AutomationState& st, std::string_view text, int pause_ms);
// The character's key pressed and released without modifiers.
void tap_char(FormsRuntime& rt, AutomationState& st, uint8_t c);

void mouse_move(FormsRuntime& rt, AutomationState& st, int x, int y);
void mouse_click(FormsRuntime& rt, AutomationState& st, int x, int y);
void mouse_double_click(FormsRuntime& rt, AutomationState& st, int x, int y);

// The dead accent and base letter that type a Windows-1252 character from
// 128 up; false for those typed as themselves (Ç, ß, symbols).
bool accent_of(uint8_t c, platform::DeadKey& accent, char& base);

// A title pattern: a leading star anchors it at the start of the title, a
// trailing one at the end, both make it the whole title, none lets it occur
// anywhere; an empty pattern matches nothing. Both sides are upper-cased by
// the caller.
bool title_matches(std::string_view title, std::string_view pattern);

// A window's title in Windows-1252, cut to `limit` characters; empty when
// the window cannot tell.
std::string window_title_1252(AutomationState& st, uintptr_t window, size_t limit);
// The foreground window's title (empty when none is known).
std::string foreground_title(AutomationState& st, size_t limit);

// A window manager brings a window forward when it gets to it: up to a
// second, so that the keys that follow go to that window.
void wait_until_foreground(FormsRuntime& rt, AutomationState& st, uintptr_t window);

// Looks at the foreground window's title up to `checks` times, 500 ms
// apart, until it holds `wanted` (upper case) in any case; false when it
// never did, the count was 0 or less, or the program ended meanwhile.
bool wait_for_foreground_title(FormsRuntime& rt, AutomationState& st, int64_t checks,
                               std::string_view wanted);

}  // namespace cantoria
