// The one place where Windows-style script paths meet the Linux file system.
//
// Scripts name files as on Windows: "c:\vidaria-light\temp\vdrs.tmp",
// "..\sons\x.wav", "downloads\nome.mp4", in Windows-1252. Here:
// - "\" becomes "/";
// - a drive prefix ("c:") maps to a folder: the CANTORIA key "UNIDADE.C" for
//   that letter, else "UNIDADE" for every letter, else the user's home;
// - a component that does not exist exactly is looked up without regard to
//   case (Windows file names are case-insensitive), one component at a time;
// - names go to the system in UTF-8 and come back in Windows-1252.
// Every command that names a file goes through these functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace cantoria {

// Folder a drive letter stands for (native, UTF-8); empty: the user's home.
using DriveRootLookup = std::string (*)(void* context, char drive_letter);

// Pure form: the native (UTF-8) path of a Windows-style path, with drive
// letters resolved by `drive_root` (the home folder when it returns empty).
std::string to_native_path(std::string_view windows_path, DriveRootLookup drive_root = nullptr,
                           void* context = nullptr);
// Where drive letters lead, for the functions below (config/script_files.h
// gives the one every command uses: drive folders from Sonara.ini).
struct DriveMap {
  DriveRootLookup lookup = nullptr;
  void* context = nullptr;
};
std::string to_native_path(const DriveMap& drives, std::string_view windows_path);

// The user's home folder (HOME, else the password database), UTF-8.
std::string home_folder();

// Opens with fopen modes ("rb", "wb", "ab"...). Null on failure (errno set).
std::FILE* open_script_file(const DriveMap& drives, std::string_view windows_path, const char* mode);
bool script_file_exists(const DriveMap& drives, std::string_view windows_path);  // a file, not a folder
bool script_dir_exists(const DriveMap& drives, std::string_view windows_path);
// Size in bytes, -1 when it cannot be had.
int64_t script_file_size(const DriveMap& drives, std::string_view windows_path);

// Case-insensitive match of a name with "*" and "?" ("*.*" matches every
// name, as on Windows). Both in Windows-1252.
bool match_name_pattern(std::string_view pattern, std::string_view name);

// Entries of the folder that match a pattern such as "c:\dados\*.mp4":
// names only, Windows-1252, hidden (dot) entries left out, sorted without
// regard to case. directories: folders, else regular files.
std::vector<std::string> list_matching_entries(const DriveMap& drives, std::string_view windows_pattern,
                                               bool directories);

// Native names to script text and back.
std::string native_name_to_script(std::string_view utf8_name);
std::string script_name_to_native(std::string_view cp1252_name);

}  // namespace cantoria
