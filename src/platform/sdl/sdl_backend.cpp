#include "platform/backends.h"

namespace cantoria::platform {

bool create_sdl_platform(Platform&, const PlatformOptions&, std::string& error) {
  error = "janela SDL ainda não disponível";
  return false;
}

}  // namespace cantoria::platform
