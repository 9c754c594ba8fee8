// Interim: no speech server can start yet, so the recorded voice speaks.
#include "speech/server_switch.h"

namespace cantoria {

bool start_speech_server(Runtime&, int, int, int, std::string_view, int) { return false; }
void stop_speech_server(Runtime&) {}
void server_speak(Runtime&, std::string_view) {}
bool server_busy(Runtime&, bool) { return false; }
void server_cancel(Runtime&) {}

}  // namespace cantoria
