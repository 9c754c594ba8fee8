// Script file names as every command uses them: the Windows-path mapping of
// platform/file_paths.h with the drive folders Sonara.ini gives (the
// CANTORIA key "UNIDADE.C" for that letter, else "UNIDADE" for every letter,
// else the user's home). Names and results are Windows-1252 script text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "platform/file_paths.h"

namespace cantoria {

// The native (UTF-8) path of a script path.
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
