// Interpreter throughput: script lines per second on a loop of assignments,
// arithmetic, conditions and jumps, and jumps per second to a label near the
// end of a 500 000-line script.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "interpreter/interpreter.h"
#include "platform/headless/headless.h"
#include "runtime/runtime.h"

namespace cantoria {
namespace {

std::unique_ptr<Runtime> make_runtime() {
  auto rt = std::make_unique<Runtime>(platform::make_headless_platform({.fast_clock = true}));
  console_module_start(*rt, "bench");
  interpreter_module_start(*rt);
  return rt;
}

void load(Runtime& rt, const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& line : lines) add_script_line(rt, line, ++n);
}

constexpr int kLoopIterations = 100000;

// Four lines per turn: SOMA, SEJA with nested parentheses, a one-line SE with
// DESVIA, and a plain DESVIA.
void BM_InterpreterLoop(benchmark::State& state) {
  auto rt = make_runtime();
  if (!rt) {
    state.SkipWithError("no headless platform");
    return;
  }
  const std::vector<std::string> script = {
      "seja i 0",
      "@topo",
      "soma i 1",
      "seja t ((i*3+7)/2-(i-1))",
      "se i >= " + std::to_string(kLoopIterations) + " desvia @fim",
      "desvia @topo",
      "@fim",
  };
  int64_t lines = 0;
  for (auto _ : state) {
    load(*rt, script);
    const RunResult r = run_script(*rt);
    if (r.failed) {
      state.SkipWithError("the loop script failed");
      return;
    }
    lines += 2 + 4LL * kLoopIterations;  // each jump lands after its label line
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterLoop)->Unit(benchmark::kMillisecond);

constexpr int kScriptLines = 500000;
constexpr int kJumps = 200000;

// The label is three lines from the end, after many other labels.
std::vector<std::string> far_label_script() {
  std::vector<std::string> lines;
  lines.reserve(kScriptLines);
  lines.push_back("seja n 0");
  while (static_cast<int>(lines.size()) < kScriptLines - 4) {
    const size_t n = lines.size();
    lines.push_back(n % 100 == 0 ? "@rotulo" + std::to_string(n)
                                 : "* linha de enchimento " + std::to_string(n));
  }
  lines.push_back("@alvo");
  lines.push_back("soma n 1");
  lines.push_back("se n < " + std::to_string(kJumps) + " desvia @alvo");
  lines.push_back("termina mudo");
  return lines;
}

void BM_InterpreterFarJump(benchmark::State& state) {
  auto rt = make_runtime();
  if (!rt) {
    state.SkipWithError("no headless platform");
    return;
  }
  const std::vector<std::string> script = far_label_script();
  // n starts at 0 and the loop jumps while n < kJumps after adding 1.
  const int64_t jumps_per_run = kJumps - 1;
  int64_t jumps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    load(*rt, script);
    state.ResumeTiming();
    const RunResult r = run_script(*rt);
    if (r.failed) {
      state.SkipWithError("the jump script failed");
      return;
    }
    jumps += jumps_per_run;
  }
  state.counters["jumps_per_second"] =
      benchmark::Counter(static_cast<double>(jumps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpreterFarJump)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cantoria

BENCHMARK_MAIN();
