// A library of another vendor's, loaded by its file name at run time and
// searched for its functions by name (the Windows builds: a DLL found
// through the system's library search). The library stays loaded while the
// object lives.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace cantoria::platform {

class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;
  // The address of an exported function, null when the library has none.
  virtual void* symbol(const char* name) = 0;
};

// Null, with the reason in error, when the library cannot be loaded. A bare
// file name only: a path is refused, so the name cannot be steered to
// another file.
std::unique_ptr<SharedLibrary> load_shared_library(std::string_view name, std::string& error);

}  // namespace cantoria::platform
