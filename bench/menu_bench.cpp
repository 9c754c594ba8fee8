// Moving through a menu must cost the same with 10 items as with the
// largest menu (59 800 items): only the visible rows are drawn and only the
// item reached is spoken. Each iteration moves down and up 50 times each on
// the headless platform and then chooses with Enter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "forms/menu_form.h"
#include "platform/headless/key_notation.h"
#include "platform/headless/headless.h"
#include "runtime/runtime.h"
#include "text/literal.h"

namespace {

using namespace cantoria;

constexpr int kMoves = 100;

std::vector<platform::ScriptedKey> moving_keys() {
  std::string keys;
  for (int i = 0; i < kMoves / 2; ++i) keys += "{Down}{Up}";
  keys += "{Enter}";
  std::vector<platform::ScriptedKey> scripted;
  std::string error;
  platform::parse_key_notation(keys, scripted, error);
  return scripted;
}

std::unique_ptr<Runtime> runtime_with_menu(int items, const std::vector<platform::ScriptedKey>& keys) {
  platform::HeadlessOptions options;
  options.fast_clock = true;
  options.scripted_keys = keys;
  auto rt = std::make_unique<Runtime>(platform::make_headless_platform(options));
  console_module_start(*rt);
  ensure_console_window(*rt);
  menu_create(*rt, 1, 1, 80, 20);
  // Every item reads the same, so the speech of the item reached costs the
  // same in both menus and only the item count differs.
  for (int i = 0; i < items; ++i) menu_add(*rt, "Canção de exemplo"_cp);
  return rt;
}

void BM_MenuMove(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const std::vector<platform::ScriptedKey> keys = moving_keys();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Runtime> rt = runtime_with_menu(items, keys);
    state.ResumeTiming();
    // Start in the middle so neither end is reached.
    benchmark::DoNotOptimize(menu_run(*rt, items / 2, false));
    state.PauseTiming();
    rt.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
  state.counters["per_move_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kMoves),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MenuMove)->Arg(10)->Arg(kMenuMaxItems)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
