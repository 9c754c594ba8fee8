// The ten file slots of the script language.
#pragma once

namespace cantoria {

struct FileSlots {};

}  // namespace cantoria
