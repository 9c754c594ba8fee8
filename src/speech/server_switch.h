// The speech-server switch.
#pragma once

namespace cantoria {

struct ServerSwitchState {};

}  // namespace cantoria
