// Numbers, times and dates in the recorded voice: one WAV file per word in
// the letters folder ("_vinte", "_mil", "_horas"...), joined into one sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

struct SpeechRuntime;

// Portuguese cardinal words of v with the recorded voice's spelling ("tres",
// "cinquenta"), e.g. 21 "vinte e um", 2000 "dois mil ".
std::string recorded_number_words(uint64_t v);

// The file stem of a word: "_" + the word with ã/õ made plain, cut to eight
// characters in all ("dezessete" is "_dezeset", so it differs from "dezesseis").
std::string recorded_word_file(std::string_view word);

// Plays the words' files as one sound and waits until it has been heard (a
// key cuts it short). feminine: a last "um"/"dois" is said "uma"/"duas".
void say_recorded_words(SpeechRuntime& rt, std::string_view words, bool feminine);

// Hours then minutes, without a joining "e": "duas horas um minuto".
void say_time(SpeechRuntime& rt, int hours, int minutes);
void say_current_time(SpeechRuntime& rt);
// Weekday, day, "de", month, "de", year.
void say_date(SpeechRuntime& rt, int day, int month, int year);
void say_current_date(SpeechRuntime& rt);

// 0 = Sunday, for a date of the Gregorian calendar.
int day_of_week(int day, int month, int year);

}  // namespace cantoria
