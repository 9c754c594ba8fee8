// A Runtime for unit tests: the headless backend with a fast clock, the
// given keys typed in the runner's notation (see docs/runner.md), the
// transcript on and an empty Sonara.ini, so a user's own settings never
// leak into a test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_notation.h"
#include "runtime/runtime.h"

namespace cantoria::testing {

// Writes ini_text to a fresh file and makes it the runtime's Sonara.ini.
inline void use_test_config(Runtime& rt, std::string_view ini_text) {
  static int counter = 0;
  char name[64];
  std::snprintf(name, sizeof name, "/tmp/cantoria_test_%d_%d.ini", static_cast<int>(::getpid()), ++counter);
  std::ofstream(name, std::ios::binary) << ini_text;
  rt.config.file_override = name;
}

inline std::unique_ptr<Runtime> make_test_runtime(std::string_view keys = {}, bool fast_clock = true) {
  auto rt = std::make_unique<Runtime>();
  platform::PlatformOptions options;
  options.backends = {"headless"};
  options.fast_clock = fast_clock;
  std::string error;
  if (!platform::parse_key_notation(keys, options.scripted_keys, error)) {
    throw std::invalid_argument("bad test keys: " + error);
  }
  rt->platform = platform::make_platform(options, error);
  if (!rt->platform) throw std::runtime_error("no headless platform: " + error);
  rt->transcript.enabled = true;
  use_test_config(*rt, "");
  console_module_start(*rt);
  return rt;
}

// The headless window of a test runtime, to look at its title, caret and keys left.
inline platform::HeadlessWindow& headless_window(Runtime& rt) {
  return static_cast<platform::HeadlessWindow&>(*rt.platform->window);
}

}  // namespace cantoria::testing
