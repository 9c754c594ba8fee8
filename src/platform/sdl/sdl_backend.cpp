// The desktop backend: the console window, clipboard and power status
// through SDL2, sound through the SDL audio output.
#include <SDL.h>

#include <cstdlib>
#include <SDL_ttf.h>

#include "platform/backend.h"
#include "platform/sdl/sdl_window.h"
#include "text/literal.h"

namespace cantoria::platform {
namespace {

class SdlClipboard final : public Clipboard {
 public:
  bool get_text(std::string& utf8) override {
    utf8.clear();
    if (!SDL_HasClipboardText()) return true;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    utf8 = text;
    SDL_free(text);
    return true;
  }
  bool set_text(std::string_view utf8) override {
    return SDL_SetClipboardText(std::string(utf8).c_str()) == 0;
  }
};

class SdlSystem final : public System {
 public:
  bool power_status(int& percent, bool& on_mains) override {
    int seconds = -1, pct = -1;
    switch (SDL_GetPowerInfo(&seconds, &pct)) {
      case SDL_POWERSTATE_UNKNOWN:
        return false;
      case SDL_POWERSTATE_ON_BATTERY:
        on_mains = false;
        break;
      default:  // no battery, charging or charged
        on_mains = true;
        break;
    }
    percent = pct;
    return true;
  }
};

// A display to open a window on.
bool sdl_probe(std::string& why) {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return true;
  why = "sem tela gráfica"_cp;
  return false;
}

bool create_sdl_platform(Platform& p, std::string& error) {
  // The click that brings the window to the front reaches us too, so the
  // console can swallow it as it does on other systems.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("sem tela gráfica: "_cp) + SDL_GetError();
    return false;
  }
  if (!TTF_WasInit() && TTF_Init() != 0) {
    error = std::string("sem fontes: ") + TTF_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  p.window = std::make_unique<sdl::SdlWindow>(p.events);
  p.clipboard = std::make_unique<SdlClipboard>();
  p.system = std::make_unique<SdlSystem>();
  return true;
}

}  // namespace

const BackendDescriptor kSdlBackend = {"sdl", Capabilities{}, true, sdl_probe, create_sdl_platform};

}  // namespace cantoria::platform
