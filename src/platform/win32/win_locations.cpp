#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/locations.h"
#include "platform/win32/win_text.h"

namespace cantoria::platform {

using win::narrow;
using win::path_from_system;
using win::widen;

std::string executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return path_from_system(std::wstring_view(buffer.data(), n));
    if (buffer.size() > 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// The user's application-data folder as the shell records it for older
// programs (the registry's "Shell Folders" list); the shell's own answer
// when that value is missing.
std::string user_settings_folder() {
  std::string folder;
  if (read_registry_string(RegistryRoot::current_user,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\AppData",
                           folder) &&
      !folder.empty())
    return path_from_system(widen(folder));
  wchar_t path[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
    return path_from_system(path);
  return {};
}

std::string temp_folder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return "C:/Windows/Temp";
  return path_from_system(std::wstring_view(path, n));
}

bool read_registry_string(RegistryRoot root, std::string_view key_and_value, std::string& value) {
  const size_t cut = key_and_value.rfind('\\');
  if (cut == std::string_view::npos) return false;
  const std::wstring key = widen(key_and_value.substr(0, cut));
  const std::wstring name = widen(key_and_value.substr(cut + 1));
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, key.c_str(),
                    0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExW(opened, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_SZ && size <= 64 * 1024;
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  if (ok) {
    ok = RegQueryValueExW(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                          &size) == ERROR_SUCCESS &&
         type == REG_SZ;
  }
  RegCloseKey(opened);
  if (!ok) return false;
  // The data may or may not hold its ending zero.
  size_t length = size / sizeof(wchar_t);
  while (length > 0 && data[length - 1] == L'\0') --length;
  value = narrow(std::wstring_view(data.data(), length));
  return true;
}

}  // namespace cantoria::platform
