// The port library loaded by its Windows name: looked for beside the
// program first, then where the system keeps libraries (never the current
// folder, which a script may have changed).
#include <windows.h>

#include <memory>
#include <string>

#include "platform/locations.h"
#include "platform/port_sensor.h"
#include "platform/win32/win_text.h"

namespace cantoria::platform {
namespace {

using InFn = short(__stdcall*)(short);
using OutFn = void(__stdcall*)(short, short);

class LoadedPortLibrary final : public PortLibrary {
 public:
  LoadedPortLibrary(HMODULE module, InFn in, OutFn out) : module_(module), in_(in), out_(out) {}
  ~LoadedPortLibrary() override { FreeLibrary(module_); }
  uint8_t in(uint16_t port) override { return static_cast<uint8_t>(in_(static_cast<short>(port))); }
  void out(uint16_t port, uint8_t value) override {
    out_(static_cast<short>(port), static_cast<short>(value));
  }

 private:
  HMODULE module_;
  InFn in_;
  OutFn out_;
};

}  // namespace

std::unique_ptr<PortLibrary> load_port_library(std::string_view name, std::string& error) {
  const std::string file(name);
  if (file.empty() || file.find_first_of("/\\:") != std::string::npos) {
    error = "a port library is named, never a path";
    return nullptr;
  }
  std::string candidates[2];
  const std::string exe = executable_path();
  if (const auto slash = exe.rfind('/'); slash != std::string::npos)
    candidates[0] = exe.substr(0, slash + 1) + file;
  candidates[1] = file;
  error.clear();
  for (const std::string& path : candidates) {
    if (path.empty()) continue;
    const std::wstring wide = win::wide_path(path);
    HMODULE module = path == file ? LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)
                                  : LoadLibraryW(wide.c_str());
    if (!module) continue;
    // The library exports its two functions undecorated, with the
    // system's calling convention.
    auto in = reinterpret_cast<InFn>(reinterpret_cast<void*>(GetProcAddress(module, "Inp32")));
    auto out = reinterpret_cast<OutFn>(reinterpret_cast<void*>(GetProcAddress(module, "Out32")));
    if (in && out) return std::make_unique<LoadedPortLibrary>(module, in, out);
    FreeLibrary(module);
    error = path + " lacks Inp32 or Out32";
    return nullptr;
  }
  if (error.empty()) error = file + " not found";
  return nullptr;
}

}  // namespace cantoria::platform
