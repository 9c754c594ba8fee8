#include "config/script_files.h"

#include <cerrno>

#include "platform/filesystem.h"
#include "text/cp1252.h"

namespace cantoria {
namespace {

std::string drive_root_from_config(void* context, char drive_letter) {
  auto& config = *static_cast<ConfigState*>(context);
  const char letter =
      drive_letter >= 'a' && drive_letter <= 'z' ? static_cast<char>(drive_letter - 32) : drive_letter;
  std::string root = read_config_value(config, "CANTORIA", std::string("UNIDADE.") + letter);
  if (root.empty()) root = read_config_value(config, "CANTORIA", "UNIDADE");
  return root.empty() ? std::string() : script_name_to_native(root);
}

// "C:/X\y" and "c:\x/Y" are the same place to Windows.
std::string comparable(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) out += c == '/' ? '\\' : text::to_upper_1252(c);
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

bool inside(std::string_view path, std::string_view folder) {
  const std::string p = comparable(path), f = comparable(folder);
  if (f.empty() || !p.starts_with(f)) return false;
  return p.size() == f.size() || p[f.size()] == '\\' || f.back() == '\\';
}

// UNIDADE moves the drives that scripts name, not the program's own
// folders: on Windows the program directory and the configuration folder
// (what "@\" and "@@\" stand for, so the voices, the synthesiser's data and
// every file Sonara.ini points at) begin with a drive letter of their own,
// and remapping it sent the start-up looking for the voice elsewhere.
DriveRootLookup drive_lookup_for(ConfigState& config, std::string_view windows_path) {
  if (windows_path.size() < 2 || windows_path[1] != ':') return &drive_root_from_config;
  if (drive_root_from_config(&config, windows_path[0]).empty()) return &drive_root_from_config;
  if (inside(windows_path, native_name_to_script(program_directory(config))) ||
      inside(windows_path, find_config_dir(config)))
    return nullptr;
  return &drive_root_from_config;
}

}  // namespace

std::string to_native_path(ConfigState& config, std::string_view windows_path) {
  return to_native_path(windows_path, drive_lookup_for(config, windows_path), &config);
}

std::FILE* open_script_file(ConfigState& config, std::string_view windows_path, const char* mode) {
  if (windows_path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return platform::open_file(to_native_path(config, windows_path), mode);
}

bool script_file_exists(ConfigState& config, std::string_view windows_path) {
  return !windows_path.empty() && platform::is_file(to_native_path(config, windows_path));
}

bool script_dir_exists(ConfigState& config, std::string_view windows_path) {
  return !windows_path.empty() && platform::is_directory(to_native_path(config, windows_path));
}

int64_t script_file_size(ConfigState& config, std::string_view windows_path) {
  if (windows_path.empty()) return -1;
  return platform::file_size(to_native_path(config, windows_path));
}

std::vector<std::string> list_matching_entries(ConfigState& config, std::string_view windows_pattern,
                                               bool directories) {
  return list_matching_entries(windows_pattern, directories, drive_lookup_for(config, windows_pattern), &config);
}

}  // namespace cantoria
