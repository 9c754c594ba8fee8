// Byte access to the parallel printer port through an outside port library
// (two functions: Inp32(port) -> byte and Out32(port, byte)), loaded by name
// when first wanted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cantoria::platform {

class PortLibrary {
 public:
  virtual ~PortLibrary() = default;
  virtual uint8_t in(uint16_t port) = 0;
  virtual void out(uint16_t port, uint8_t value) = 0;
};

// Loads the library a Windows program knows as `name` ("inpout32.dll"):
// here lib<base>.so ("libinpout32.so"), looked for beside the program, in
// ../lib/cantoria from it, then where the system keeps libraries. Null, with
// the reason in error, when it is missing or lacks one of its two functions.
std::unique_ptr<PortLibrary> load_port_library(std::string_view name, std::string& error);

}  // namespace cantoria::platform
