#include "config/script_files.h"

#include "platform/file_paths.h"

namespace cantoria {
namespace {

std::string drive_root_from_config(void* context, char drive_letter) {
  auto& config = *static_cast<ConfigState*>(context);
  char upper = drive_letter;
  if (upper >= 'a' && upper <= 'z') upper = static_cast<char>(upper - 32);
  const char letter[2] = {upper, 0};
  std::string root = read_config_value(config, "CANTORIA", std::string("UNIDADE.") + letter);
  if (root.empty()) root = read_config_value(config, "CANTORIA", "UNIDADE");
  return root.empty() ? std::string() : script_name_to_native(root);
}

DriveMap drives_of(ConfigState& config) {
  return DriveMap{&drive_root_from_config, &config};
}

}  // namespace

std::string to_native_path(ConfigState& config, std::string_view windows_path) {
  return to_native_path(drives_of(config), windows_path);
}
std::FILE* open_script_file(ConfigState& config, std::string_view windows_path, const char* mode) {
  return open_script_file(drives_of(config), windows_path, mode);
}
bool script_file_exists(ConfigState& config, std::string_view windows_path) {
  return script_file_exists(drives_of(config), windows_path);
}
bool script_dir_exists(ConfigState& config, std::string_view windows_path) {
  return script_dir_exists(drives_of(config), windows_path);
}
int64_t script_file_size(ConfigState& config, std::string_view windows_path) {
  return script_file_size(drives_of(config), windows_path);
}
std::vector<std::string> list_matching_entries(ConfigState& config, std::string_view windows_pattern,
                                               bool directories) {
  return list_matching_entries(drives_of(config), windows_pattern, directories);
}

}  // namespace cantoria
