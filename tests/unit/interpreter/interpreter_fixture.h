// A fresh interpreter on a test runtime (headless, fast clock, transcript on,
// an empty Sonara.ini) for every test of the language core.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../test_runtime.h"
#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter/interpreter_runtime.h"

namespace cantoria::testing {

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // Starts the runtime anew and the interpreter module: keys are typed as
  // the program waits for them, ini_text (when given) is the Sonara.ini. A
  // suite whose cases need keys of their own starts in each case instead.
  void start(std::string_view keys = {}, std::string_view ini_text = {}) {
    slot_.emplace(make_test_platform(keys));  // in place: `rt` stays good
    prepare_test_runtime(rt);
    if (!ini_text.empty()) use_test_config(rt, ini_text);
    interpreter_module_start(rt);
  }

  // Stores the lines as the script, numbered from 1.
  void load(std::initializer_list<std::string> lines) {
    int n = 0;
    for (const std::string& line : lines) ASSERT_TRUE(add_script_line(rt, line, ++n)) << line;
  }
  // Loads the lines and runs them. Variables, lists and open files of earlier
  // runs stay, as they do between the runs of one program.
  RunResult load_and_run(std::initializer_list<std::string> lines) {
    load(lines);
    return run_script(rt);
  }
  // Whether the lines ran without failing.
  bool run(std::initializer_list<std::string> lines) { return !load_and_run(lines).failed; }

  std::string var(char letter) { return variable(rt, letter - 'A'); }
  std::vector<std::string> said() const { return testing::said(rt); }

 private:
  std::optional<InterpreterRuntime> slot_{std::in_place, make_test_platform()};

 protected:
  InterpreterRuntime& rt = *slot_;
};

}  // namespace cantoria::testing
