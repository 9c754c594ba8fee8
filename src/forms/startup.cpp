/*
 * Reads the configuration at library start-up to set up the magnifier, the legacy lookup, the
 * speech speed, the diphone voice, the message and letters folders and then the optional speech
 * server. At shut-down it stops speech and the server and releases the voice. library_startup
 * keeps this order: the voice is loaded with the chosen speed before the folders are set, and a
 * voice failure ends the program before any server is tried.
 */
#include "forms/startup.h"

#include <string>

#include "config/config.h"
#include "console/console.h"
#include "forms/magnifier.h"
#include "forms/forms_runtime.h"
#include "speech/front_end.h"
#include "speech/server_switch.h"
#include "speech/translator.h"
#include "text/folder_name.h"
#include "text/literal.h"

namespace cantoria {
namespace {

constexpr int kDefaultSpeed = 3;
constexpr int kNoServerType = 5;
constexpr const char* kDefaultLettersDir = "c:\\falaro\\som\\letras";

// A colour code 0-15 of the low-vision section; anything else the default.
int colour_setting(FormsRuntime& rt, const char* key, int fallback) {
  const int value = read_config_int(rt.config, "BAIXAVISAO", key, fallback);
  // Example: CORLETRA=20 or a missing key both give the fallback passed in.
  return value >= 0 && value <= 15 ? value : fallback;
}

// AMPLIACAO: absent is 0 (no magnifier); a value that is not a number or
// lies outside 0-10 gives 3.
int magnifier_zoom(FormsRuntime& rt) {
  const std::string text = read_config_value(rt.config, "BAIXAVISAO", "AMPLIACAO");
  // An absent key means no magnifier, while an unusable value still gives zoom 3.
  if (text.empty()) return 0;
  int zoom;
  if (!parse_config_number(text, zoom) || zoom < 0 || zoom > 10) return 3;
  return zoom;
}

int startup_speed(FormsRuntime& rt, int speed) {
  // A caller's speed of 0 or less defers to the configuration; any result outside 1 to 5, from
  // either source, becomes 3. Example: 7 gives 3.
  if (speed <= 0) speed = read_config_int(rt.config, "TRADUTOR", "VELOCIDADE", kDefaultSpeed);
  return speed >= 1 && speed <= 5 ? speed : kDefaultSpeed;
}

bool flag_setting(const std::string& value) {
  // Off when empty or starting with N or n; any other value is on.
  return !value.empty() && value.front() != 'N' && value.front() != 'n';
}

// The program cannot speak: say so on the screen, wait for Enter and end
// with a failure status (set first, so it holds even without a keyboard).
void end_after_voice_failure(FormsRuntime& rt, int code) {
  rt.exit_status = 1;
  console_write(rt, "Erro de inicialização: "_cp + std::to_string(code) + "\r\n");
  console_write(rt, std::string("Banco de dados de voz: ") + kDiphoneVoiceName + "\r\n");
  release_diphone_voice(rt);
  console_read_line(rt);
  console_quit(rt);
}

void start_configured_server(FormsRuntime& rt) {
  // The server is first marked inactive, so a disabled flag or a failed start leaves it that way.
  speech_set_server(rt, false, rt.speech.server_type);
  if (!flag_setting(read_config_value(rt.config, "TRADUTOR", "SAPI"))) return;
  const int voice = read_config_int(rt.config, "SERVFALA", "VOZ", 0);
  int speed = read_config_int(rt.config, "SERVFALA", "VELOCIDADE", 0);
  const int pitch = read_config_int(rt.config, "SERVFALA", "TOM", 0);
  const int type = read_config_int(rt.config, "SERVFALA", "TIPOSAPI", 0);
  // A speed above 10 is kept only for the kSapi4Server family; for others it becomes 0.
  if (speech_server_family(rt.config.variant, type) != kSapi4Server && speed > 10) speed = 0;
  const bool started = start_speech_server(rt, voice, speed, pitch, "", type);
  speech_set_server(rt, started, type);
}

}  // namespace

void library_module_start(FormsRuntime& rt) {
  // Turns on the legacy lookup and typed-character echo, and marks no speech server active.
  rt.config.legacy_lookup = true;
  rt.line_input.echo_typed_characters = true;
  speech_set_server(rt, false, kNoServerType);
}

void library_startup(FormsRuntime& rt, int speed, std::string_view message_dir) {
  // Zoom 0, or a variant without the magnifier, skips it entirely.
  if (const int zoom = rt.config.variant.magnifier ? magnifier_zoom(rt) : 0; zoom != 0)
    magnifier_startup(rt, zoom, colour_setting(rt, "CORLETRA", 14), colour_setting(rt, "CORFUNDO", 6),
                      colour_setting(rt, "CORCURSOR", 3));

  const std::string legacy = read_config_value(rt.config, "SONARA", "LEGADO");
  // Only a value starting with S or s turns the legacy lookup on; absent means off.
  rt.config.legacy_lookup = !legacy.empty() && (legacy.front() == 'S' || legacy.front() == 's');

  speed = startup_speed(rt, speed);
  read_speed_settings(rt.config, speed);

  // A nonzero code from loading the voice ends the program, and nothing after this runs.
  if (const int code = load_diphone_voice(rt, speed); code != 0) {
    end_after_voice_failure(rt, code);
    return;
  }

  std::string letters = read_config_value(rt.config, "TRADUTOR", "DIRLETRAS");
  if (letters.empty()) letters = kDefaultLettersDir;
  speech_set_directories(rt, text::with_backslash(std::string(message_dir)), text::with_backslash(letters));

  read_speed_settings(rt.config, speed);
  start_configured_server(rt);
}

void library_shutdown(FormsRuntime& rt) {
  // Waits for speech to end before stopping it; the server is stopped only if it is active.
  wait_while_speaking(rt);
  stop_speech(rt);
  if (rt.speech.server_active) {
    stop_speech_server(rt);
    speech_set_server(rt, false, rt.speech.server_type);
  }
  release_diphone_voice(rt);
}

}  // namespace cantoria
