// Interim: no magnifier yet.
#include "console/magnifier.h"

namespace cantoria {

void magnifier_startup(Runtime&, int, int, int, int) {}

}  // namespace cantoria
