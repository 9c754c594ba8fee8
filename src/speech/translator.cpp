// Interim: no diphone voice yet; loading succeeds.
#include "speech/translator.h"

namespace cantoria {

int load_diphone_voice(Runtime&, int) { return 0; }
void release_diphone_voice(Runtime&) {}
std::string translate_to_phonetic(Runtime&, std::string_view text) { return std::string(text); }
void speak_phonetic(Runtime&, std::string_view, bool) {}

}  // namespace cantoria
