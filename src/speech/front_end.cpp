#include "speech/front_end.h"

#include <algorithm>
#include <random>
#include <string>

#include "config/config.h"
#include "config/script_files.h"
#include "console/console.h"
#include "platform/file_paths.h"
#include "sound/wav_player.h"
#include "speech/numbers.h"
#include "speech/server_switch.h"
#include "speech/speech_runtime.h"
#include "speech/translator.h"
#include "text/cp1252.h"
#include "text/folder_name.h"

namespace cantoria {
namespace {

// Every speech wait sleeps on the event queue; a finished block, a key or a
// stop wakes it earlier.
constexpr int kWaitSliceMs = 20;
// The translator takes at most this many characters of one run.
constexpr size_t kMaxWordRun = 999;

using text::is_digit;
using text::is_word_letter;
using text::with_backslash;

bool is_word_char(uint8_t c) {
  return c == ' ' || is_word_letter(c);
}
bool is_pause_punctuation(uint8_t c) {
  return c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == ';';
}

// A character as the transcript shows it: printable ones as themselves,
// others as "#" and their code, as the script language writes keys.
std::string char_label(uint8_t code) {
  if (code > 32 && code != 127) return std::string(1, char(code));
  return "#" + std::to_string(code);
}

std::string message_path(SpeechRuntime& rt, std::string_view name) {
  const std::string& dir = !name.empty() && name[0] == '_' ? rt.speech.letters_dir : rt.speech.message_dir;
  return dir + std::string(name) + ".wav";
}

void make_click(SpeechState& s) {
  if (s.click_made) return;
  std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<int> noise(128, 187);
  for (size_t i = 0; i < s.click.size(); ++i) s.click[i] = uint8_t(i < 64 ? noise(random) : 128);
  s.click_made = true;
}

void wake_waiting_loop(SpeechRuntime& rt) {
  rt.platform->window->wake();
}

// Saves a player setting and restores it when the sound is over.
class SettingOff {
 public:
  explicit SettingOff(bool& setting) : setting_(setting), saved_(setting) { setting_ = false; }
  ~SettingOff() { setting_ = saved_; }
  SettingOff(const SettingOff&) = delete;
  SettingOff& operator=(const SettingOff&) = delete;

 private:
  bool& setting_;
  bool saved_;
};

// The melody of a run of words from what follows it: a question mark asks,
// a comma or another clause mark goes on, anything else ends a statement.
diphone::Intonation run_intonation(std::string_view after) {
  for (char c : after) {
    if (c == ' ' || c == '"' || c == '\'' || c == ')') continue;
    if (c == '?') return diphone::Intonation::Question;
    if (c == ',' || c == ';' || c == ':' || c == '-') return diphone::Intonation::Continuation;
    break;
  }
  return diphone::Intonation::Statement;
}

void speak_word_run(SpeechRuntime& rt, std::string_view run, std::string_view after) {
  // The run usually carries blanks (the one added at the end of every text,
  // too), so "www" is recognised without them.
  const std::string_view words = text::trim(run);
  if (text::upper_1252(words) == "WWW") {
    spell(rt, words);
    return;
  }
  // A run of blanks alone has nothing to say.
  if (words.empty()) return;
  transcript_add(rt.transcript, "word", words);
  const std::string phonetic = translate_to_phonetic(rt, run.substr(0, kMaxWordRun));
  speak_phonetic(rt, phonetic, false, run_intonation(after));
}

void speak_number_run(SpeechRuntime& rt, std::string_view run) {
  // Long runs (telephone numbers, codes) and runs with hyphens are clearer
  // digit by digit.
  if (run.find('-') != std::string_view::npos || run.size() >= 7) {
    spell(rt, run);
    return;
  }
  uint64_t value = 0;
  for (char c : run) value = value * 10 + uint64_t(c - '0');
  say_recorded_words(rt, recorded_number_words(value), false);
}

// The recorded path of speak.
void speak_recorded(SpeechRuntime& rt, std::string_view text) {
  SpeechState& s = rt.speech;
  std::string t(text);
  t += ' ';
  s.abort = false;
  uint8_t previous_other = ' ';
  int repeats = 0;
  size_t i = 0;
  while (!s.abort && i < t.size()) {
    if (console_key_waiting(rt)) {
      stop_speech(rt);
      break;
    }
    // Every leading zero is said on its own: "007" is zero, zero, seven.
    while (i < t.size() && t[i] == '0') {
      play_message(rt, "_zero");
      ++i;
    }
    if (i >= t.size()) break;
    uint8_t c = uint8_t(t[i]);
    if (c >= '1' && c <= '9') {
      size_t j = i;
      while (j < t.size() && (is_digit(uint8_t(t[j])) || t[j] == '-')) ++j;
      speak_number_run(rt, std::string_view(t).substr(i, j - i));
      i = j;
      continue;
    }
    if (is_word_char(c)) {
      size_t j = i;
      while (j < t.size() && is_word_char(uint8_t(t[j]))) ++j;
      speak_word_run(rt, std::string_view(t).substr(i, j - i), std::string_view(t).substr(j));
      i = j;
      // Two words joined by a hyphen flow as one, without the hyphen's sound.
      if (i + 1 < t.size() && t[i] == '-' && is_word_letter(t[i + 1])) ++i;
      continue;
    }
    // The fifth and every further repetition of a character in a row
    // ("=====") is a click instead of its sound.
    if (c == previous_other) {
      if (++repeats > 3) {
        click_sound(rt);
        c = ' ';
      }
    } else {
      previous_other = c;
      repeats = 0;
    }
    const std::string_view rest = std::string_view(t).substr(i);
    if (rest[0] == '-') {
      const uint8_t next = rest.size() >= 3 ? uint8_t(rest[1]) : ' ';
      if (next == ' ' || next == '-') {
        punctuation_pause(rt, rest);
      } else if (is_digit(next)) {
        play_message(rt, "_MENOS");
      } else {
        say_char(rt, '-');
      }
    } else if (rest.starts_with("://")) {
      spell(rt, ":");
    } else if (c == 9 || c == ' ' || ((c == 10 || c == 13) && rt.config.variant.quiet_control_characters)) {
      // Silent.
    } else if (is_pause_punctuation(c)) {
      punctuation_pause(rt, rest);
    } else if (!console_key_waiting(rt)) {
      say_char(rt, c);
    }
    ++i;
  }
}

}  // namespace

void speech_apply_settings(SpeechRuntime& rt) {
  WavPlayerState& w = rt.wav;
  w.cut_speech = rt.config.speed.cut_speech;
  w.fast_sound = rt.config.speed.fast_sound;
  std::string device = read_config_value(rt.config, "TRADUTOR", "SAIDADEAUDIO");
  if (device != w.device_name) {
    // Another output device: the next sound opens it.
    wav_wait(rt);
    wav_player_close(rt);
    w.device_name = std::move(device);
  }
}

void speech_set_directories(SpeechRuntime& rt, std::string message_dir, std::string letters_dir) {
  speech_apply_settings(rt);
  rt.speech.message_dir = with_backslash(std::move(message_dir));
  rt.speech.letters_dir = with_backslash(std::move(letters_dir));
  // Character sounds, dial tones and number words come from the folder the
  // diphone voice loader read (the same setting); it fills it when it loads.
  if (rt.speech.diphone_letters_dir.empty()) rt.speech.diphone_letters_dir = rt.speech.letters_dir;
}

void speech_set_server(SpeechRuntime& rt, bool active, int type) {
  rt.speech.server_active = active;
  rt.speech.server_type = type;
  rt.speech.server_retry_at_ms = 0;
}

namespace {

// How long the recorded voice speaks before a server that went away is
// tried again.
constexpr uint64_t kServerRetryMs = 15000;

// The server went away: the recorded voice takes over, as when the server
// cannot start, until the next try.
void leave_lost_server(SpeechRuntime& rt) {
  rt.speech.server_active = false;
  rt.speech.server_pending = false;
  rt.speech.server_retry_at_ms = std::max<uint64_t>(console_now_ms(rt) + kServerRetryMs, 1);
  transcript_add(rt.transcript, "server", "lost");
}

// Tries the lost server again once its time has come.
void retry_lost_server(SpeechRuntime& rt) {
  SpeechState& s = rt.speech;
  if (s.server_retry_at_ms == 0 || console_now_ms(rt) < s.server_retry_at_ms) return;
  if (restart_speech_server(rt)) {
    s.server_active = true;
    s.server_retry_at_ms = 0;
    transcript_add(rt.transcript, "server", "back");
  } else {
    s.server_retry_at_ms = console_now_ms(rt) + kServerRetryMs;
  }
}

}  // namespace

void speak(SpeechRuntime& rt, std::string_view text) {
  if (std::string notice = sound_take_notice(rt); !notice.empty()) write_line_and_speak(rt, notice);
  transcript_add(rt.transcript, "say", text);
  SpeechState& s = rt.speech;
  if (!s.server_active) retry_lost_server(rt);
  if (s.server_active && server_lost(rt)) leave_lost_server(rt);
  if (s.server_active) {
    wait_while_speaking(rt);
    // A key pressed during the wait stopped the old speech; the new text is
    // dropped so the key's reader is heard at once.
    if (console_key_waiting(rt)) return;
    server_speak(rt, text);
    s.server_pending = true;
    // Gone while the text was handed over: the text is said all the same.
    if (!server_lost(rt)) return;
    leave_lost_server(rt);
  }
  speak_recorded(rt, text);
}

bool speech_busy(SpeechRuntime& rt) {
  if (rt.quitting) return false;
  if (console_key_waiting(rt)) {
    stop_speech(rt);
    return false;
  }
  const bool playing = wav_busy(rt);
  if (!rt.speech.server_active) return playing;
  return playing || server_busy(rt, false);
}

void stop_speech(SpeechRuntime& rt) {
  SpeechState& s = rt.speech;
  transcript_add(rt.transcript, "stop", "");
  wav_stop(rt);
  s.abort = true;
  if (s.server_active && (s.server_type == 3 || server_busy(rt, false))) server_cancel(rt);
  wake_waiting_loop(rt);
}

void wait_while_speaking(SpeechRuntime& rt) {
  while (speech_busy(rt)) console_wait_event(rt, kWaitSliceMs);
}

void wait_for_server_speech(SpeechRuntime& rt) {
  if (!rt.speech.server_pending) return;
  wait_while_speaking(rt);
  rt.speech.server_pending = false;
}

void say_char(SpeechRuntime& rt, uint8_t code) {
  const bool quiet = rt.config.variant.quiet_control_characters;
  // Control characters other than form feed are silent.
  if (quiet && ((code >= 1 && code <= 11) || (code >= 13 && code <= 31))) return;
  wait_for_server_speech(rt);
  transcript_add(rt.transcript, "char", char_label(code));
  std::string path = rt.speech.diphone_letters_dir + "_" + std::to_string(code) + ".wav";
  if (quiet && !script_file_exists(rt.config, path)) path = rt.speech.diphone_letters_dir + "_unknown.wav";
  wav_play_file(rt, path);
}

void spell(SpeechRuntime& rt, std::string_view text) {
  for (char c : text) {
    if (console_key_waiting(rt)) return;
    say_char(rt, uint8_t(c));
  }
}

void play_message(SpeechRuntime& rt, std::string_view name) {
  wait_for_server_speech(rt);
  transcript_add(rt.transcript, "message", name);
  const std::string path = message_path(rt, name);
  if (script_file_exists(rt.config, path)) wav_play_file(rt, path);
}

bool message_exists(SpeechRuntime& rt, std::string_view name) {
  return script_file_exists(rt.config, message_path(rt, name));
}

void play_sound_image_and_wait(SpeechRuntime& rt, const uint8_t* image, size_t size) {
  wait_for_server_speech(rt);
  wav_play_image(rt, image, size);
  wait_while_speaking(rt);
}

void click_sound(SpeechRuntime& rt) {
  wait_for_server_speech(rt);
  transcript_add(rt.transcript, "click", "");
  make_click(rt.speech);
  SettingOff plain(rt.wav.cut_speech);
  wav_play_pcm(rt, rt.speech.click.data(), rt.speech.click.size(), 11025, 1, 8);
  wait_while_speaking(rt);
}

void tick_sound(SpeechRuntime& rt) {
  if (wav_busy(rt)) return;
  transcript_add(rt.transcript, "click", "");
  make_click(rt.speech);
  wav_play_pcm(rt, rt.speech.click.data(), rt.speech.click.size(), 11025, 1, 8);
}

void warning_tone(SpeechRuntime& rt) {
  wait_for_server_speech(rt);
  transcript_add(rt.transcript, "warning", "");
  // The warning must be heard, so no key that was typed ahead may cut it.
  while (console_key_waiting(rt)) console_read_key(rt);
  static constexpr uint8_t kPattern[] = {128, 112, 96, 80, 64, 80, 96, 112};
  uint8_t tone[512];
  for (size_t i = 0; i < sizeof tone; ++i) tone[i] = kPattern[i % 8];
  tone[sizeof tone - 1] = 128;
  wav_play_pcm(rt, tone, sizeof tone, 11025, 1, 8);
  wait_while_speaking(rt);
}

void punctuation_pause(SpeechRuntime& rt, std::string_view text) {
  if (text.empty() || console_key_waiting(rt)) return;
  wait_while_speaking(rt);
  const uint8_t p = uint8_t(text[0]);
  say_char(rt, p);
  const bool blank_follows = text.size() > 1 && text[1] == ' ';
  const SpeedSettings& speed = rt.config.speed;
  int pause = 0;
  if (p == '(' || p == ')' || p == ':' || p == ';') {
    pause = speed.pause_colon;
  } else if ((p == ',' || p == '-') && blank_follows) {
    pause = speed.pause_comma;
  } else if (p == '.' && blank_follows) {
    pause = speed.pause_full_stop;
  }
  if (pause <= 0) return;
  transcript_add(rt.transcript, "pause", std::to_string(pause));
  interruptible_pause(rt, pause);
}

void interruptible_pause(SpeechRuntime& rt, int milliseconds) {
  for (int i = 0; i < milliseconds / 50; ++i) {
    if (console_key_waiting(rt)) return;
    delay_pumping(rt, 50);
  }
}

uint8_t read_key_and_say(SpeechRuntime& rt) {
  const uint8_t key = console_read_key(rt);
  stop_speech(rt);
  say_char(rt, key);
  return key;
}

void write_and_speak(SpeechRuntime& rt, std::string_view text) {
  console_output(rt, text);
  speak(rt, text);
}

void write_line_and_speak(SpeechRuntime& rt, std::string_view text) {
  write_and_speak(rt, text);
  console_output(rt, "\r\n");
}

void write_number_and_speak(SpeechRuntime& rt, long long number) {
  write_and_speak(rt, std::to_string(number));
}

void play_dial_tones(SpeechRuntime& rt, std::string_view text) {
  wait_for_server_speech(rt);
  SettingOff plain(rt.wav.fast_sound);
  for (char raw : text) {
    const char c = raw >= 'a' && raw <= 'z' ? char(raw - 32) : raw;
    if (c == '#' || c == '*' || is_digit(uint8_t(c))) {
      const char name = c == '*' ? 'X' : c;
      transcript_add(rt.transcript, "tone", std::string(1, name));
      wav_play_file(rt, rt.speech.diphone_letters_dir + "dtmf_" + name + ".wav");
      wait_while_speaking(rt);
      delay_pumping(rt, 100);
    } else if (c == ',') {
      delay_pumping(rt, 1000);
    }
  }
}

}  // namespace cantoria
