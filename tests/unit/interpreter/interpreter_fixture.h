// A fresh interpreter on the headless backend (fast clock, transcript on)
// for every test of the language core.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "platform/headless/headless.h"
#include "runtime/runtime.h"

namespace cantoria::testing {

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  std::unique_ptr<Runtime> holder =
      std::make_unique<Runtime>(platform::make_headless_platform({.fast_clock = true}));
  Runtime& rt = *holder;
};

}  // namespace cantoria::testing
