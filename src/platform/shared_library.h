// A library of another vendor's, loaded by its file name at run time and
// searched for its functions by name: a DLL found through the system's
// library search on Windows; on Linux the libraries that only some runs need
// (the media player, the MIDI synthesiser), which linked would be loaded,
// with everything they pull in, at every start of the program.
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
// file name only (on Linux the versioned one, "libmpv.so.2"): a path is
// refused, so the name cannot be steered to another file.
std::unique_ptr<SharedLibrary> load_shared_library(std::string_view name, std::string& error);

// Fills `function` with the library's function of that name; false, with the
// name in error, when the library lacks it.
template <typename Function>
bool bind_function(SharedLibrary& library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(library.symbol(name));
  if (function == nullptr) error = std::string("the library lacks ") + name;
  return function != nullptr;
}

}  // namespace cantoria::platform
