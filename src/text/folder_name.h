// Folder names as scripts and the configuration write them (Windows style).
#pragma once

#include <string>

namespace cantoria::text {

// The folder name ready for a file name to be appended: a trailing backslash
// is added unless the name already ends in one. An empty name stays empty
// (the working folder): a lone "\" would be the root of the file system.
inline std::string with_backslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace cantoria::text
