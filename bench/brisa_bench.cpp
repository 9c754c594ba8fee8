// Brisa's speed beside espeak-ng with the same br4 voice, in one run:
// start-up, time to the first audio handed to the player, and the real-time
// factor of a 60-word paragraph (wall time over audio time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "brisa/pipeline.h"
#include "platform/headless/headless.h"
#include "runtime/runtime.h"
#include "text/literal.h"

extern char** environ;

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

// espeak-ng with the br4 voice writing to a pipe: manual time to its first
// audio byte, counters for the whole run (its WAV header counts as audio).
void BM_EspeakNgBr4Paragraph(benchmark::State& state) {
  double wall = 0, audio = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) return state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"espeak-ng", "-v", "mb-br4", "--stdout", kParagraph};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    const auto call = Clock::now();
    const int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      return state.SkipWithError("espeak-ng is not installed");
    }
    char buf[65536];
    size_t total = 0;
    Clock::time_point first = call;
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
      if (total == 0) first = Clock::now();
      total += size_t(n);
    }
    close(out[0]);
    int status;
    waitpid(pid, &status, 0);
    const auto end = Clock::now();
    if (total <= 44) return state.SkipWithError("espeak-ng gave no audio (mb-br4 voice missing?)");
    state.SetIterationTime(std::chrono::duration<double>(first - call).count());
    wall += std::chrono::duration<double>(end - call).count();
    // espeak-ng writes 16-bit mono at the voice's 16 kHz.
    audio += double(total - 44) / 32000.0;
  }
  state.counters["whole_ms"] = 1000 * wall / double(state.iterations());
  state.counters["audio_s"] = audio / double(state.iterations());
  state.counters["rtf"] = wall / audio;
}
BENCHMARK(BM_EspeakNgBr4Paragraph)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
