// Menu form, screen review, magnifier and braille typing state.
#pragma once

namespace cantoria {

struct FormsState {};

}  // namespace cantoria
