// Libraries loaded by name through dlopen.
#include <dlfcn.h>

#include <memory>
#include <string>

#include "platform/shared_library.h"

namespace cantoria::platform {
namespace {

class PosixLibrary final : public SharedLibrary {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }
  void* symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<SharedLibrary> load_shared_library(std::string_view name, std::string& error) {
  if (name.empty() || name.find('/') != std::string_view::npos) {
    error = "a library is named, never a path";
    return nullptr;
  }
  // Kept mapped even when closed: a player's threads may still be running
  // the library's code while the program ends.
  void* handle = dlopen(std::string(name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why ? why : std::string(name) + " not found";
    return nullptr;
  }
  return std::make_unique<PosixLibrary>(handle);
}

}  // namespace cantoria::platform
