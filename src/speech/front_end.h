// The speech front-end: everything the system says goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

struct Runtime;

// Set by the library start-up.
void speech_set_directories(Runtime& rt, std::string message_dir, std::string letters_dir);
void speech_set_server(Runtime& rt, bool active, int type);

void speak(Runtime& rt, std::string_view text);
bool speech_busy(Runtime& rt);
void stop_speech(Runtime& rt);
// Waits (pumping) while speech_busy; a key ends the wait.
void wait_while_speaking(Runtime& rt);
void say_char(Runtime& rt, uint8_t code);
void spell(Runtime& rt, std::string_view text);
void play_message(Runtime& rt, std::string_view name);
bool message_exists(Runtime& rt, std::string_view name);
void click_sound(Runtime& rt);
void warning_tone(Runtime& rt);
void interruptible_pause(Runtime& rt, int milliseconds);
uint8_t read_key_and_say(Runtime& rt);
void write_and_speak(Runtime& rt, std::string_view text);
void write_line_and_speak(Runtime& rt, std::string_view text);
void write_number_and_speak(Runtime& rt, long long number);
void play_dial_tones(Runtime& rt, std::string_view text);

}  // namespace cantoria
