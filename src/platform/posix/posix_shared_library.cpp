#include <dlfcn.h>

#include "platform/shared_library.h"

namespace cantoria::platform {

void* open_shared_library(const char* file, std::string& error) {
  // Never closed: a player's threads may still be running the library's code
  // while the program ends.
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    const char* why = dlerror();
    error = why ? why : file;
  }
  return library;
}

void* shared_library_function(void* library, const char* name) {
  return dlsym(library, name);
}

}  // namespace cantoria::platform
