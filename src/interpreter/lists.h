// The twenty named lists of the script language.
#pragma once

namespace cantoria {

struct Lists {};

}  // namespace cantoria
