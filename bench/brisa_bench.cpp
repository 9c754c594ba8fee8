// Brisa's speed with the br4 voice, in one run:
// start-up, time to the first audio handed to the player, and the real-time
// factor of a 60-word paragraph (wall time over audio time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "brisa/pipeline.h"
#include "platform/headless/headless.h"
#include "runtime/runtime.h"
#include "text/literal.h"

namespace {

using Clock = std::chrono::steady_clock;
using cantoria::Runtime;
using namespace cantoria::literals;

// About sixty words of ordinary Brazilian Portuguese prose.
constexpr const char* kParagraph =
    "A cidade acordou cedo naquela manhã de sábado. Os vendedores da feira arrumavam as bancas, "
    "enquanto o cheiro de café fresco subia das padarias. Maria atravessou a praça com pressa, "
    "porque o ônibus das sete horas nunca esperava ninguém. No caminho, encontrou o professor João, "
    "que lhe perguntou se ela já tinha lido o livro novo. Ela sorriu e prometeu começar naquela noite."_cp;

std::string data_dir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe(buf, n > 0 ? size_t(n) : 0);
  return exe.substr(0, exe.rfind('/')) + "/../brisa/portug";
}

bool start(Runtime& rt) {
  const std::string d = data_dir();
  return cantoria::synth_start(rt, "br4", d + ".nrl", d + ".exc", d + ".dfn", d + ".pro", d + ".abr");
}

void BM_BrisaStart(benchmark::State& state) {
  for (auto _ : state) {
    Runtime rt(cantoria::platform::make_headless_platform({.fast_clock = true}));
    rt.brisa.show_message = [](std::string_view) {};
    if (!start(rt)) {
      state.SkipWithError("Brisa could not start (mbrola, br4 or data missing)");
      return;
    }
    cantoria::synth_stop(rt);
  }
}
BENCHMARK(BM_BrisaStart)->Unit(benchmark::kMillisecond);

// Manual time: from the call of synth_speak to the first WAV image handed
// over. Counters: the whole call's real-time factor.
void BM_BrisaParagraph(benchmark::State& state) {
  Runtime rt(cantoria::platform::make_headless_platform({.fast_clock = true}));
  rt.brisa.show_message = [](std::string_view) {};
  if (!start(rt)) {
    state.SkipWithError("Brisa could not start (mbrola, br4 or data missing)");
    return;
  }
  cantoria::synth_set_factors(rt, 1.0, 0.8);
  Clock::time_point call, first;
  bool seen = false;
  size_t bytes = 0;
  rt.brisa.play_image = [&](const uint8_t*, size_t size) {
    if (!seen) first = Clock::now(), seen = true;
    bytes += size - 44;
    return true;
  };
  double wall = 0, audio = 0;
  for (auto _ : state) {
    // Texts come one at a time in real use: let the ready MBROLA child load.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    seen = false;
    bytes = 0;
    call = Clock::now();
    cantoria::synth_speak(rt, kParagraph);
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(first - call).count());
    wall += std::chrono::duration<double>(end - call).count();
    audio += double(bytes) / 32000.0;
  }
  state.counters["whole_ms"] = 1000 * wall / double(state.iterations());
  state.counters["audio_s"] = audio / double(state.iterations());
  state.counters["rtf"] = wall / audio;
  cantoria::synth_stop(rt);
}
BENCHMARK(BM_BrisaParagraph)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The front-end alone: normalising, transcribing and prosody.
void BM_BrisaFrontEnd(benchmark::State& state) {
  Runtime rt(cantoria::platform::make_headless_platform({.fast_clock = true}));
  rt.brisa.show_message = [](std::string_view) {};
  const std::string d = data_dir();
  if (!cantoria::synth_load_data(rt, d + ".nrl", d + ".exc", d + ".dfn", d + ".pro", d + ".abr")) {
    state.SkipWithError("data files missing");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(cantoria::synth_phone_lines(rt, kParagraph));
}
BENCHMARK(BM_BrisaFrontEnd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
