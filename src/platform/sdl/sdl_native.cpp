// Only SDL here: the window system's headers pulled in by SDL_syswm.h define
// macros (Expose, None, Status) that clash with our own names.
#include <SDL_syswm.h>

#include <cstdint>

namespace cantoria::platform::sdl {

uintptr_t native_window_id(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return uintptr_t(info.info.x11.window);
#endif
  return 0;
}

}  // namespace cantoria::platform::sdl
