#include "platform/backends.h"

namespace cantoria::platform {

std::unique_ptr<AudioOut> create_sdl_audio(EventQueue&, Window&, std::string& error) {
  error = "som SDL ainda não disponível";
  return nullptr;
}

}  // namespace cantoria::platform
