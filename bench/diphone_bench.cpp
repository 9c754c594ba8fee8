// The diphone voice: loading it at start-up, and turning text into sound.
// Uses the voice generated into the build tree (target voice_data).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "config/config.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "speech/translator.h"

namespace {

using namespace cantoria;

// The build tree: the folder above the one of this program.
std::string build_dir() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating zero, so the string is built from the length n, and a failed
  // call gives an empty path.
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  exe = exe.substr(0, exe.rfind('/'));
  // Two trailing parts are dropped: for "/b/bench/x", the first rfind leaves "/b/bench" and the
  // second leaves "/b".
  return exe.substr(0, exe.rfind('/'));
}

std::unique_ptr<Runtime> make_runtime() {
  auto rt = std::make_unique<Runtime>();
  platform::PlatformOptions options;
  options.backends = {"headless"};
  options.fast_clock = true;
  std::string error;
  rt->platform = platform::make_platform(options, error);
  // The pid in the file name keeps concurrent runs apart. The file points the letter and diphone
  // folders at the voice under the build tree.
  const std::string ini = "/tmp/cantoria_diphone_bench_" + std::to_string(::getpid()) + ".ini";
  std::ofstream(ini) << "[TRADUTOR]\nDIRLETRAS=" << build_dir() << "/voz/letras\nDIRDIFONES=" << build_dir()
                     << "/voz/difones\n";
  rt->config.file_override = ini;
  return rt;
}

void BM_LoadDiphoneVoice(benchmark::State& state) {
  auto rt = make_runtime();
  for (auto _ : state) {
    // A non-zero result is taken as missing voice data and ends the loop. Each successful load is
    // released, so every iteration loads from scratch.
    if (load_diphone_voice(*rt, 3) != 0) {
      state.SkipWithError("voice data missing: build the voice_data target");
      break;
    }
    release_diphone_voice(*rt);
  }
}
BENCHMARK(BM_LoadDiphoneVoice)->Unit(benchmark::kMillisecond);

// Assembling without playing: what the voice costs before the player.
void assemble(Runtime& rt, std::string_view text, const diphone::AssemblyHooks& hooks) {
  const std::string phonetic = translate_to_phonetic(rt, text);
  // The text is translated to phonetic form first, then assembled from the loaded units. The
  // resulting images go only to the hooks given.
  diphone::speak_transcription(rt.translator.units, {}, hooks, phonetic, false);
}

void BM_AssembleWord(benchmark::State& state) {
  auto rt = make_runtime();
  if (load_diphone_voice(*rt, 3) != 0) return state.SkipWithError("voice data missing");
  diphone::AssemblyHooks hooks;
  hooks.play = [](const std::vector<uint8_t>& image) { benchmark::DoNotOptimize(image.data()); };
  for (auto _ : state) assemble(*rt, "palavra", hooks);
  release_diphone_voice(*rt);
}
BENCHMARK(BM_AssembleWord)->Unit(benchmark::kMicrosecond);

// A 200-character sentence: the time until its first sound image is ready.
void BM_SentenceFirstImage(benchmark::State& state) {
  auto rt = make_runtime();
  if (load_diphone_voice(*rt, 3) != 0) return state.SkipWithError("voice data missing");
  const std::string sentence =
      "O programa procura os videos que voce pediu, le os titulos em voz alta e deixa voce escolher "
      "qual assistir, baixar ou converter para musica, tudo pelo teclado e com a voz que fala portugues";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    double first = -1;
    diphone::AssemblyHooks hooks;
    // first stays -1 until the first image arrives and later images leave it unchanged, so the
    // iteration time is the delay to the first sound alone.
    hooks.play = [&](const std::vector<uint8_t>&) {
      if (first < 0) first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    assemble(*rt, sentence, hooks);
    state.SetIterationTime(first);
  }
  release_diphone_voice(*rt);
}
BENCHMARK(BM_SentenceFirstImage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
