// From window events to key-queue bytes: character keys, the extended keys
// with their Control codes, the Alt codes, Control+Break, the mouse keys and
// the click that only activates the window.
#pragma once

#include <cstdint>

#include "platform/events.h"

namespace cantoria {

struct ConsoleRuntime;
struct ConsoleState;

// Queues a whole key or nothing, with the modifiers held when it was
// pressed: false when the queue lacks room for all of it.
bool key_queue_push(ConsoleState& console, const uint8_t* bytes, int count, uint8_t mods = 0);
// Takes the first byte (the queue must not be empty); its modifiers become
// taken_key_mods.
uint8_t key_queue_pop(ConsoleState& console);

// The PC code of an extended key (0 when vk is not one), as typed plainly,
// with Control, or with Shift.
uint8_t extended_key_code(uint16_t vk, bool control, bool shift);
// The Alt code of a letter or digit key (0 for other keys).
uint8_t alt_key_code(uint16_t vk);

// Handles a key, character, mouse or focus event of the window.
void console_handle_input(ConsoleRuntime& rt, const platform::Event& event);
// Shows the caret while a reader waits and the window has the focus.
void console_update_caret(ConsoleRuntime& rt);

}  // namespace cantoria
