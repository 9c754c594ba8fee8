// Libraries loaded by name through LoadLibrary.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/shared_library.h"
#include "platform/win32/win_ui_text.h"

namespace cantoria::platform {
namespace {

class Win32Library final : public SharedLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { FreeLibrary(module_); }
  void* symbol(const char* name) override { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }

 private:
  HMODULE module_;
};

}  // namespace

std::unique_ptr<SharedLibrary> load_shared_library(std::string_view name, std::string& error) {
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) {
    error = "a library is named, never a path";
    return nullptr;
  }
  // Errors of the loader itself must not show the system's dialogue.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(win32::wide_from_utf8(name).c_str());
  SetErrorMode(old_mode);
  if (!module) {
    error = std::string(name) + " not found";
    return nullptr;
  }
  return std::make_unique<Win32Library>(module);
}

}  // namespace cantoria::platform
