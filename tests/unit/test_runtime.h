// Runtimes for unit tests: the headless backend with a fast clock, the
// given keys typed in the runner's notation (see docs/runner.md), the
// transcript on and an empty Sonara.ini, so a user's own settings never
// leak into a test.
//
// A layer's tests build that layer's part of the runtime only
// (make_layer_runtime<SpeechRuntime>()); make_test_runtime() gives the
// whole Runtime where the test program links it.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_notation.h"
#if __has_include("runtime/runtime.h")
#include "runtime/runtime.h"
#endif

namespace cantoria::testing {

// The settings files the tests made, removed when the test program ends (a
// runtime may read its file at any time until then).
inline std::vector<std::string>& test_config_files() {
  struct Files {
    std::vector<std::string> paths;
    ~Files() {
      for (const std::string& path : paths) std::remove(path.c_str());
    }
  };
  static Files files;
  return files.paths;
}

// Writes ini_text to a fresh file and makes it the runtime's Sonara.ini.
inline void use_test_config(ConsoleRuntime& rt, std::string_view ini_text) {
  const std::string name = platform::create_private_temp_file(".ini");
  if (name.empty()) throw std::runtime_error("no temporary file for the test's Sonara.ini");
  test_config_files().push_back(name);
  std::FILE* file = platform::open_file(name, "wb");
  if (!file) throw std::runtime_error("cannot write " + name);
  std::fwrite(ini_text.data(), 1, ini_text.size(), file);
  std::fclose(file);
  rt.config.file_override = name;
}

// The headless platform typing `keys`.
inline std::unique_ptr<platform::Platform> make_test_platform(std::string_view keys = {},
                                                              bool fast_clock = true) {
  platform::HeadlessOptions options;
  options.fast_clock = fast_clock;
  std::string error;
  if (!platform::parse_key_notation(keys, options.scripted_keys, error)) {
    throw std::invalid_argument("bad test keys: " + error);
  }
  return platform::make_headless_platform(options);
}

// Transcript on, an empty Sonara.ini, the console module started.
inline void prepare_test_runtime(ConsoleRuntime& rt) {
  rt.transcript.enabled = true;
  use_test_config(rt, "");
  console_module_start(rt);
}

template <typename LayerRuntime>
std::unique_ptr<LayerRuntime> make_layer_runtime(std::string_view keys = {}, bool fast_clock = true) {
  auto rt = std::make_unique<LayerRuntime>(make_test_platform(keys, fast_clock));
  prepare_test_runtime(*rt);
  return rt;
}

#if __has_include("runtime/runtime.h")
inline std::unique_ptr<Runtime> make_test_runtime(std::string_view keys = {}, bool fast_clock = true) {
  return make_layer_runtime<Runtime>(keys, fast_clock);
}
#endif

// The transcript lines of the given kinds ("say", "words", "message"...),
// whole and in order.
inline std::vector<std::string> heard(const ConsoleRuntime& rt, const std::vector<std::string_view>& kinds) {
  std::vector<std::string> lines;
  for (const std::string& line : rt.transcript.lines) {
    const std::string_view kind = std::string_view(line).substr(0, line.find(' '));
    for (std::string_view k : kinds)
      if (kind == k) {
        lines.push_back(line);
        break;
      }
  }
  return lines;
}

// What was said aloud, in order, without the "say " of its transcript line
// (a "say" with nothing to say is left out).
inline std::vector<std::string> said(const ConsoleRuntime& rt) {
  std::vector<std::string> values;
  for (const std::string& line : rt.transcript.lines)
    if (line.starts_with("say ")) values.push_back(line.substr(4));
  return values;
}

// The headless window of a test runtime, to look at its title, caret and keys left.
inline platform::HeadlessWindow& headless_window(ConsoleRuntime& rt) {
  return platform::headless_window(*rt.platform);
}

}  // namespace cantoria::testing
