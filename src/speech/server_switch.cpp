#include "speech/server_switch.h"

#include "brisa/pipeline.h"
#include "brisa/voices.h"
#include "config/config.h"
#include "console/console.h"
#include "speech/front_end.h"
#include "speech/speech_runtime.h"

namespace cantoria {

namespace {

// The wake-up that makes a blocked wait return; nothing handles it.
void wake_waiting_loop(SpeechRuntime& rt) {
  rt.platform->window->wake();
}

bool builtin(const SpeechRuntime& rt) {
  return rt.server.type == kBuiltInServer;
}

ExternalSpeechServer& external(SpeechRuntime& rt) {
  if (!rt.server.external)
    rt.server.external = make_external_speech_server(speech_server_family(rt.config.variant, rt.server.type));
  return *rt.server.external;
}

// The built-in synthesiser as a server.
bool brisa_start(SpeechRuntime& rt, int speed, int pitch) {
  read_brisa_settings(rt);
  const BrisaSettings& s = rt.server.brisa;
  // The loader's complaints are shown and spoken like every other message.
  if (!rt.brisa.show_message)
    rt.brisa.show_message = [&rt](std::string_view message) { write_line_and_speak(rt, message); };
  const bool ok = synth_start(rt, s.database, s.rules, s.exceptions, s.diphones, s.prosody, s.abbreviations);
  synth_set_factors(rt, brisa_pitch_factor(pitch), brisa_duration_factor(speed));
  return ok;
}

// No wake-up here: callers test this in their wait loops, and a wake-up
// from the test itself would end every wait at once and spin. The player's
// block-done events wake those waits when the sound moves on.
bool brisa_busy(SpeechRuntime& rt) {
  if (console_key_waiting(rt)) {
    synth_cancel(rt);
    return false;
  }
  return synth_busy(rt);
}

void brisa_cancel(SpeechRuntime& rt) {
  synth_cancel(rt);
  wake_waiting_loop(rt);
}

void brisa_stop(SpeechRuntime& rt) {
  while (brisa_busy(rt)) delay_pumping(rt, 500);
  brisa_cancel(rt);
  synth_stop(rt);
}

}  // namespace

void read_brisa_settings(SpeechRuntime& rt) {
  BrisaSettings& s = rt.server.brisa;
  if (s.read) return;
  s.read = true;
  // These keys are read as the adapter starts, before the library's own
  // start-up turns the legacy lookup on.
  const bool legacy = rt.config.legacy_lookup;
  rt.config.legacy_lookup = false;
  s.database = read_config_value(rt.config, "BRISATTS", "MBROLA_DB");
  std::string dir = read_config_value(rt.config, "BRISATTS", "DIR");
  std::string base = read_config_value(rt.config, "BRISATTS", "BASE");
  rt.config.legacy_lookup = legacy;
  if (s.database.empty()) s.database = "br4";
  if (dir.empty()) {
    // The voice's installer records the br4 file; its folder holds our data.
    std::string registered;
    if (read_registry_string(rt.config, "SOFTWARE\\TCTS\\Mbrola\\databases\\BR4\\", registered) &&
        registered.size() > 3)
      dir = registered.substr(0, registered.size() - 3);
    else
      dir = "\\falaro\\brisatts\\";
  }
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  if (base.empty()) base = "portug";
  s.rules = dir + base + ".nrl";
  s.exceptions = dir + base + ".exc";
  s.abbreviations = dir + base + ".abr";
  s.prosody = dir + base + ".pro";
  // Each Brazilian voice has its own diphone list (portug_br1.dfn ...).
  s.diphones = voice_diphone_list(dir + base, s.database);
}

int speech_server_family(const BuildVariant& variant, int type) {
  if (type == kBuiltInServer || type == kSapi54Server) return type;
  if (variant.sapi5_by_default) return type == kSapi4Server ? kSapi4Server : kSapi5Server;
  return type == kSapi5Server ? kSapi5Server : kSapi4Server;
}

bool start_speech_server(SpeechRuntime& rt, int voice, int speed, int pitch, std::string_view output_name,
                         int type) {
  rt.server.type = type;
  rt.server.external.reset();
  const bool ok =
      builtin(rt) ? brisa_start(rt, speed, pitch) : external(rt).start(rt, voice, speed, pitch, output_name);
  if (ok) {
    rt.server.started_with = {voice, speed, pitch, std::string(output_name)};
    while (server_busy(rt, true)) delay_pumping(rt, 50);
  }
  return ok;
}

bool restart_speech_server(SpeechRuntime& rt) {
  const ServerStartRequest again = rt.server.started_with;
  return start_speech_server(rt, again.voice, again.speed, again.pitch, again.voice_name, rt.server.type);
}

bool server_lost(SpeechRuntime& rt) {
  return !builtin(rt) && rt.server.external && rt.server.external->lost(rt);
}

void stop_speech_server(SpeechRuntime& rt) {
  if (builtin(rt)) {
    brisa_stop(rt);
  } else {
    external(rt).stop(rt);
  }
}

void server_speak(SpeechRuntime& rt, std::string_view text) {
  if (builtin(rt)) {
    synth_speak(rt, text);
    wake_waiting_loop(rt);
  } else {
    external(rt).speak(rt, text);
  }
}

bool server_busy(SpeechRuntime& rt, bool strict) {
  pump_all_messages(rt);
  if (rt.quitting) return false;
  return builtin(rt) ? brisa_busy(rt) : external(rt).busy(rt, strict);
}

void server_cancel(SpeechRuntime& rt) {
  if (builtin(rt)) {
    brisa_cancel(rt);
  } else {
    external(rt).cancel(rt);
  }
}

}  // namespace cantoria
