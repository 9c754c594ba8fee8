// Outside libraries that only some runs need (the media player, the MIDI
// synthesiser) are opened when first wanted rather than linked: a linked
// library, and everything it pulls in, is loaded at every start of the
// program, which a user waits for at every script.
#pragma once

#include <string>

namespace cantoria::platform {

// The library of that file name (its versioned name, "libmpv.so.2") from
// the system's library path, kept open until the program ends, or null with
// the reason in error. Opening the same name again gives the same handle.
void* open_shared_library(const char* file, std::string& error);

// A function of an opened library, or null.
void* shared_library_function(void* library, const char* name);

// Fills `function` with the library's function of that name; false when the
// library lacks it (the name goes into error).
template <typename Function>
bool bind_function(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(shared_library_function(library, name));
  if (function == nullptr) error = std::string("the library lacks ") + name;
  return function != nullptr;
}

}  // namespace cantoria::platform
