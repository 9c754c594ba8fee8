// The one place where Windows-style script paths meet the Linux file system.
//
// Scripts name files as on Windows: "c:\vidaria-light\temp\vdrs.tmp",
// "..\sons\x.wav", "downloads\nome.mp4", in Windows-1252. Here:
// - "\" becomes "/";
// - a drive prefix ("c:") maps to the folder a lookup gives (the
//   configuration's, see config/script_files.h), else to the user's home
//   (on Windows: to the drive itself);
// - a component that does not exist exactly is looked up without regard to
//   case (Windows file names are case-insensitive), one component at a time;
// - names go to the system in UTF-8 and come back in Windows-1252.
// The file system itself is reached through platform/filesystem.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cantoria {

// Folder a drive letter stands for (native, UTF-8); empty: the user's home.
using DriveRootLookup = std::string (*)(void* context, char drive_letter);

// The native (UTF-8) path of a Windows-style path, with drive letters
// resolved by `drive_root` (the home folder when it returns empty).
std::string to_native_path(std::string_view windows_path, DriveRootLookup drive_root = nullptr,
                           void* context = nullptr);

// Case-insensitive match of a name with "*" and "?" ("*.*" matches every
// name, as on Windows). Both in Windows-1252.
bool match_name_pattern(std::string_view pattern, std::string_view name);

// Entries of the folder that match a pattern such as "c:\dados\*.mp4":
// names only, Windows-1252, hidden (dot) entries left out, sorted without
// regard to case. directories: folders, else regular files. Drive letters
// as for to_native_path.
std::vector<std::string> list_matching_entries(std::string_view windows_pattern, bool directories,
                                               DriveRootLookup drive_root = nullptr, void* context = nullptr);

// Native names to script text and back.
std::string native_name_to_script(std::string_view utf8_name);
std::string script_name_to_native(std::string_view cp1252_name);

}  // namespace cantoria
