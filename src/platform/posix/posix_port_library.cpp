// The port library loaded at run time with dlopen. Its functions follow the
// C calling convention of this system.
#include <dlfcn.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/locations.h"
#include "platform/port_sensor.h"

namespace cantoria::platform {
namespace {

using InFn = short (*)(short);
using OutFn = void (*)(short, short);

// Holds the opened library handle and its two functions. The handle is closed when this object is
// destroyed, and the function pointers are not valid after that.
class LoadedPortLibrary final : public PortLibrary {
 public:
  LoadedPortLibrary(void* handle, InFn in, OutFn out) : handle_(handle), in_(in), out_(out) {}
  ~LoadedPortLibrary() override { dlclose(handle_); }
  // The port and the value pass through the library's short-based signatures. From what the
  // library returns, only the low byte is kept.
  uint8_t in(uint16_t port) override { return static_cast<uint8_t>(in_(static_cast<short>(port))); }
  void out(uint16_t port, uint8_t value) override {
    out_(static_cast<short>(port), static_cast<short>(value));
  }

 private:
  void* handle_;
  InFn in_;
  OutFn out_;
};

// "inpout32.dll" -> "libinpout32.so"; a name already ending in ".so" is
// taken as it is.
std::string native_name(std::string_view name) {
  std::string base(name);
  // Example: "INPOUT32.DLL" loses ".dll" whatever its case, is lowercased, and becomes
  // "libinpout32.so". "libfoo.so" is returned unchanged.
  if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0) return base;
  if (base.size() > 4) {
    std::string ext = base.substr(base.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") base.resize(base.size() - 4);
  }
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "lib" + base + ".so";
}

}  // namespace

std::unique_ptr<PortLibrary> load_port_library(std::string_view name, std::string& error) {
  const std::string file = native_name(name);
  // native_name keeps any slash, so a name that contains a folder is refused instead of loaded
  // from wherever it points.
  if (file.find('/') != std::string::npos) {
    error = "a port library is named, never a path";
    return nullptr;
  }
  std::vector<std::string> candidates;
  const std::string exe = executable_path();
  if (const auto slash = exe.rfind('/'); slash != std::string::npos) {
    const std::string dir = exe.substr(0, slash);
    candidates.push_back(dir + "/" + file);
    candidates.push_back(dir + "/../lib/cantoria/" + file);
  }
  // Without a slash, dlopen searches the system's library path.
  candidates.push_back(file);  // the system's library path
  error.clear();
  for (const std::string& path : candidates) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    auto in = reinterpret_cast<InFn>(dlsym(handle, "Inp32"));
    auto out = reinterpret_cast<OutFn>(dlsym(handle, "Out32"));
    // The first candidate that opens decides the result. If it lacks either function, the search
    // stops there and the next candidate is not tried.
    if (in && out) return std::make_unique<LoadedPortLibrary>(handle, in, out);
    dlclose(handle);
    error = path + " lacks Inp32 or Out32";
    return nullptr;
  }
  // This line is reached only when no candidate could be opened at all.
  if (error.empty()) error = file + " not found";
  return nullptr;
}

}  // namespace cantoria::platform
