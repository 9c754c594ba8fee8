/*
 * Builds the forms runtime and forwards the console's braille calls (mode, set, key events) to the
 * free braille functions, which act on this runtime's state.
 */
#include "forms/forms_runtime.h"

#include "forms/braille.h"

namespace cantoria {

FormsRuntime::FormsRuntime(std::unique_ptr<platform::Platform> chosen_platform)
    : SpeechRuntime(std::move(chosen_platform)) {
  // The address is of this runtime's own member, so it is valid exactly as long as the runtime.
  braille = &braille_input;
}

int FormsBrailleInput::mode() const {
  return braille_mode(rt_);
}

void FormsBrailleInput::set_mode(int mode) {
  set_braille_mode(rt_, mode);
}

bool FormsBrailleInput::key_event(const platform::Event& event) {
  return braille_key_event(rt_, event);
}

}  // namespace cantoria
