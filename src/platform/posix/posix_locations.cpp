/*
 * Finds where the program, the user's settings and temporary files live on this system, reading
 * /proc and the environment. There is no registry here, so every registry lookup finds nothing.
 */
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/filesystem.h"
#include "platform/locations.h"

namespace cantoria::platform {

std::string executable_path() {
  std::string buffer(PATH_MAX, '\0');
  // readlink writes no terminating null and cuts off a longer path. One byte of the buffer is held
  // back, and the string is cut to the length returned.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

// The base-directory convention: an absolute XDG_CONFIG_HOME, else
// ~/.config (a relative value is to be ignored).
std::string user_settings_folder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  return home_folder() + "/.config";
}

std::string temp_folder() {
  if (const char* dir = std::getenv("TMPDIR"); dir && *dir == '/') {
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  return "/tmp";
}

bool read_registry_string(RegistryRoot, std::string_view, std::string&) {
  return false;
}

}  // namespace cantoria::platform
