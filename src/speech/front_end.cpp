// Interim front-end: writes and records what would be said. The recorded
// voice and the server path replace it.
#include "speech/front_end.h"

#include <string>

#include "console/console.h"
#include "runtime/runtime.h"

namespace cantoria {

void speech_set_directories(Runtime&, std::string, std::string) {}
void speech_set_server(Runtime&, bool, int) {}

void speak(Runtime& rt, std::string_view text) { transcript_add(rt.transcript, "say", text); }
bool speech_busy(Runtime&) { return false; }
void stop_speech(Runtime& rt) { transcript_add(rt.transcript, "stop", ""); }
void wait_while_speaking(Runtime&) {}
void say_char(Runtime& rt, uint8_t code) {
  transcript_add(rt.transcript, "char", std::string(1, static_cast<char>(code)));
}
void spell(Runtime& rt, std::string_view text) {
  for (char c : text) say_char(rt, static_cast<uint8_t>(c));
}
void play_message(Runtime& rt, std::string_view name) { transcript_add(rt.transcript, "message", name); }
bool message_exists(Runtime&, std::string_view) { return false; }
void click_sound(Runtime& rt) { transcript_add(rt.transcript, "click", ""); }
void warning_tone(Runtime& rt) { transcript_add(rt.transcript, "warning", ""); }
void interruptible_pause(Runtime& rt, int milliseconds) {
  for (int i = 0; i < milliseconds / 50; ++i) {
    if (console_key_waiting(rt)) break;
    delay_pumping(rt, 50);
  }
}
uint8_t read_key_and_say(Runtime& rt) {
  const uint8_t key = console_read_key(rt);
  say_char(rt, key);
  return key;
}
void write_and_speak(Runtime& rt, std::string_view text) {
  console_write(rt, text);
  console_key_waiting(rt);
  speak(rt, text);
}
void write_line_and_speak(Runtime& rt, std::string_view text) {
  write_and_speak(rt, text);
  console_write(rt, "\r\n");
}
void write_number_and_speak(Runtime& rt, long long number) { write_and_speak(rt, std::to_string(number)); }
void play_dial_tones(Runtime& rt, std::string_view text) { transcript_add(rt.transcript, "tones", text); }

}  // namespace cantoria
