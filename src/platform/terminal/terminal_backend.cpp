#include "platform/backends.h"

namespace cantoria::platform {

bool create_terminal_platform(Platform&, const PlatformOptions&, std::string& error) {
  error = "terminal ainda não disponível";
  return false;
}

}  // namespace cantoria::platform
