// A folder of the fuzz program's own for the files its targets need, made
// on first use and removed with everything in it when the program ends, so
// runs leave nothing behind and the folder's listing stays small (the file
// layer lists a folder to find a name whatever its case).
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace cantoria::fuzzing {

inline const std::string& private_folder() {
  struct Folder {
    std::string path;
    Folder() {
      char pattern[] = "/tmp/cantoria_fuzz_XXXXXX";
      if (!::mkdtemp(pattern)) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// An empty file of that name in the private folder.
inline std::string private_empty_file(const std::string& name) {
  const std::string path = private_folder() + "/" + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
  return path;
}

}  // namespace cantoria::fuzzing
