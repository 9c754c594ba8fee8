// Loading the port library by the name scripts know: a missing library, or
// one without both functions, is never used.
#include <gtest/gtest.h>

#include <string>

#include "platform/port_sensor.h"

namespace cantoria::platform {
namespace {

TEST(PortLibrary, MissingOrIncompleteLibrariesAreRefused) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"inpout_absent_for_this_test.dll", "not found"},
#ifdef _WIN32
      {"version.dll", "lacks Inp32 or Out32"},  // the system's: loads, but is no port library
#else
      {"z.dll", "lacks Inp32 or Out32"},  // zlib: loads, but is no port library
#endif
      {"../m.dll", "never a path"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(load_port_library(c.name, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace cantoria::platform
