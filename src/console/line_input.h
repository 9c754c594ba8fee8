// The spoken line input.
#pragma once

namespace cantoria {

struct LineInputState {};

}  // namespace cantoria
