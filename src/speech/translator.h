// Text translator and diphone voice.
#pragma once

namespace cantoria {

struct TranslatorState {};

}  // namespace cantoria
