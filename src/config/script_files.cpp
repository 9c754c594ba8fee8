#include "config/script_files.h"

#include <cerrno>

#include "platform/filesystem.h"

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

}  // namespace

std::string to_native_path(ConfigState& config, std::string_view windows_path) {
  return to_native_path(windows_path, &drive_root_from_config, &config);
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
  return list_matching_entries(windows_pattern, directories, &drive_root_from_config, &config);
}

}  // namespace cantoria
