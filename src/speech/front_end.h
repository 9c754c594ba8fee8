// The speech front-end: everything the system says goes through here.
//
// With a speech server active a text goes to the server unchanged; without
// one the front-end speaks with recorded sounds: digit runs as recorded
// number words, letter runs through the translator and the diphone voice,
// every other character with its own sound and, for punctuation, a pause.
// Nothing here blocks by itself except where it says it waits; every wait
// pumps and a waiting key cuts it short (and stays queued for its reader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

struct SpeechRuntime;

// Set by the library start-up, after the speed settings were read. Both
// folders get a trailing '\' when missing; the player's speed tricks and
// output device are taken from the settings at the same time.
void speech_set_directories(SpeechRuntime& rt, std::string message_dir, std::string letters_dir);
// The WAV player's cut speech and fast sound for the current speed, and the
// output device named by SAIDADEAUDIO.
void speech_apply_settings(SpeechRuntime& rt);
void speech_set_server(SpeechRuntime& rt, bool active, int type);

void speak(SpeechRuntime& rt, std::string_view text);
// A waiting key stops speech and answers false (the key stays queued).
bool speech_busy(SpeechRuntime& rt);
// Drops queued sound, ends the speak that is running, cancels the server.
void stop_speech(SpeechRuntime& rt);
// Waits (pumping) while speech_busy; a key ends the wait.
void wait_while_speaking(SpeechRuntime& rt);
// Lets server speech finish before a recorded sound, so they never overlap.
void wait_for_server_speech(SpeechRuntime& rt);
void say_char(SpeechRuntime& rt, uint8_t code);
void spell(SpeechRuntime& rt, std::string_view text);
// Names beginning with "_" come from the letters folder, others from the
// message folder; ".wav" is appended. A missing file plays nothing.
void play_message(SpeechRuntime& rt, std::string_view name);
bool message_exists(SpeechRuntime& rt, std::string_view name);
// Plays an in-memory WAV image and waits until it has been heard.
void play_sound_image_and_wait(SpeechRuntime& rt, const uint8_t* image, size_t size);
void click_sound(SpeechRuntime& rt);
// The click of a running transfer: started when the player is free and
// never waited for, so a click due while another still sounds is left out
// and the clicks never hold back what they mark.
void tick_sound(SpeechRuntime& rt);
// Discards every waiting key first: the warning must be heard.
void warning_tone(SpeechRuntime& rt);
// The punctuation character at the front of text, said with its sound and
// followed by its pause.
void punctuation_pause(SpeechRuntime& rt, std::string_view text);
void interruptible_pause(SpeechRuntime& rt, int milliseconds);
uint8_t read_key_and_say(SpeechRuntime& rt);
void write_and_speak(SpeechRuntime& rt, std::string_view text);
void write_line_and_speak(SpeechRuntime& rt, std::string_view text);
void write_number_and_speak(SpeechRuntime& rt, long long number);
void play_dial_tones(SpeechRuntime& rt, std::string_view text);

}  // namespace cantoria
