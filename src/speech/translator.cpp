// Interim: no diphone voice yet; loading succeeds.
#include "speech/translator.h"

namespace cantoria {

int load_diphone_voice(Runtime&, int) { return 0; }
void release_diphone_voice(Runtime&) {}

}  // namespace cantoria
