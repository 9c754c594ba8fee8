// Interim: the headless backend has no audio sink yet.
#include "platform/backends.h"

namespace cantoria::platform {

std::unique_ptr<AudioOut> create_headless_audio(EventQueue&, Window&, Clock&) { return nullptr; }

}  // namespace cantoria::platform
