// SDL keyboard input turned into the events the console expects: Windows
// virtual-key codes, modifier bits, and the control characters a key types
// by itself (Windows makes these from key-downs, SDL's text input does not).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

namespace cantoria::platform::sdl {

uint8_t modifiers_from_sdl(uint16_t sdl_mods);

// The virtual-key code of a key, 0 for keys the console has no code for.
// Letters follow the keyboard layout and fall back to the key's position on
// layouts without Latin letters; the keypad follows Num Lock.
uint16_t vk_from_sdl(SDL_Keycode sym, SDL_Scancode scancode, uint16_t sdl_mods);

// The character a key-down types without text input: Enter 13, Escape 27,
// Tab 9, Backspace 8 and Control+letter 1-26. 0 for every other key, and
// for all keys while Alt is held without Control (those are system keys).
uint8_t control_char_for_key(uint16_t vk, uint8_t mods);

// Whether text input should be taken as typed characters under these
// modifiers: not with Alt alone (Alt+letter is a command, not a letter),
// nor with Control alone; Control+Alt stays text, as AltGr does.
bool text_input_counts(uint8_t mods);

// Appends the Windows-1252 bytes of a UTF-8 text to `out` (up to `capacity`);
// characters the code page cannot hold and control characters are skipped.
// Returns the number of bytes written.
int cp1252_text_bytes(std::string_view utf8, uint8_t* out, int capacity);

}  // namespace cantoria::platform::sdl
