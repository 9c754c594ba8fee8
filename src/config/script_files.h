// Files named by scripts, with drive letters mapped by Sonara.ini (the
// CANTORIA keys "UNIDADE.C" for one letter, "UNIDADE" for every letter,
// else the user's home). The mapping itself lives in platform/file_paths.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace cantoria {

std::string to_native_path(ConfigState& config, std::string_view windows_path);
// Opens with fopen modes ("rb", "wb", "ab"...). Null on failure (errno set).
std::FILE* open_script_file(ConfigState& config, std::string_view windows_path, const char* mode);
bool script_file_exists(ConfigState& config, std::string_view windows_path);  // a file, not a folder
bool script_dir_exists(ConfigState& config, std::string_view windows_path);
// Size in bytes, -1 when it cannot be had.
int64_t script_file_size(ConfigState& config, std::string_view windows_path);
// Entries of the folder that match a pattern such as "c:\dados\*.mp4":
// names only, Windows-1252, hidden (dot) entries left out, sorted without
// regard to case. directories: folders, else regular files.
std::vector<std::string> list_matching_entries(ConfigState& config, std::string_view windows_pattern,
                                               bool directories);

}  // namespace cantoria
