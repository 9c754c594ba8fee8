// The Brisa synthesiser.
#pragma once

namespace cantoria {

struct BrisaState {};

}  // namespace cantoria
