// A fresh interpreter on the headless backend (fast clock, transcript on)
// for every test of the language core.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace cantoria::testing {

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PlatformOptions options;
    options.backends = {"headless"};
    options.fast_clock = true;
    std::string error;
    rt.platform = platform::make_platform(options, error);
    ASSERT_TRUE(rt.platform) << error;
    rt.transcript.enabled = true;
    interpreter_module_start(rt);
  }
  // What was said ("say" events), in order; other sound events are ignored.
  std::vector<std::string> said_lines() const {
    std::vector<std::string> out;
    for (const std::string& line : rt.transcript.lines)
      if (line.starts_with("say ")) out.push_back(line);
    return out;
  }
  std::string var(char letter) { return variable(rt, letter - 'A'); }
  Runtime rt;
};

}  // namespace cantoria::testing
