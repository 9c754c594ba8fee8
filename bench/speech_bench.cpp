// Speech latency in the headless backend, timed with the steady clock:
// - key echo: from a key event entering the event queue to the first sample
//   of its sound handed to the audio device (read_key_and_say);
// - speak: from calling speak on a 200-character Portuguese sentence, with
//   the diphone voice and no speech server, to its first buffer handed to
//   the device.
// The time reported for each iteration is that latency (manual time). Sound
// itself takes no time here: the headless clock is virtual.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless.h"
#include "runtime/runtime.h"
#include "speech/front_end.h"
#include "speech/translator.h"
#include "sound/wav_player.h"
#include "text/literal.h"

namespace {

using namespace cantoria;

uint64_t steady_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The build tree: the folder above the one of this program.
std::string build_dir() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe(path, n > 0 ? size_t(n) : 0);
  exe = exe.substr(0, exe.rfind('/'));
  return exe.substr(0, exe.rfind('/'));
}

std::unique_ptr<Runtime> make_runtime(const std::string& ini_text) {
  auto rt = std::make_unique<Runtime>(platform::make_headless_platform({.fast_clock = true}));
  const std::string ini = "/tmp/cantoria_speech_bench_" + std::to_string(::getpid()) + ".ini";
  std::ofstream(ini) << ini_text;
  rt->config.file_override = ini;
  console_module_start(*rt);
  return rt;
}

platform::HeadlessAudio& sink(Runtime& rt) {
  return static_cast<platform::HeadlessAudio&>(*rt.platform->audio);
}

// The first block written at or after t0, in nanoseconds after t0.
double first_block_after(Runtime& rt, uint64_t t0) {
  for (const auto& b : sink(rt).captured())
    if (b.written_ns >= t0) return double(b.written_ns - t0) * 1e-9;
  return -1;
}

void BM_KeyEcho(benchmark::State& state) {
  // A letter sound of a quarter of a second, as the letters folder holds.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cantoria_echo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> wav(kWavHeaderSize + 2756, 128);
  make_wav_header(wav.data(), 2756, 11025, 1, 8);
  std::ofstream(dir / "_97.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), long(wav.size()));

  auto rt = make_runtime("");
  speech_set_directories(*rt, dir.string() + "/", dir.string() + "/");
  for (auto _ : state) {
    sink(*rt).clear_captured();
    platform::Event key;
    key.type = platform::EventType::Char;
    key.ch = 'a';
    const uint64_t t0 = steady_ns();
    rt->platform->events.push(key);
    read_key_and_say(*rt);
    const double latency = first_block_after(*rt, t0);
    if (latency < 0) {
      state.SkipWithError("no sound reached the device");
      break;
    }
    state.SetIterationTime(latency);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_KeyEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SpeakFirstBuffer(benchmark::State& state) {
  const std::string voice = build_dir() + "/voz";
  auto rt = make_runtime("[TRADUTOR]\nDIRLETRAS=" + voice + "/letras\nDIRDIFONES=" + voice + "/difones\n");
  if (load_diphone_voice(*rt, 3) != 0) {
    state.SkipWithError("voice data missing: build the voice_data target");
    return;
  }
  speech_set_directories(*rt, "", voice + "/letras/");
  // 200 characters of ordinary Portuguese, as a script's message would be.
  const std::string sentence =
      "Bom dia. A busca terminou e encontrou vinte vídeos sobre música brasileira; escolha um "
      "deles com as setas e tecle Enter para ouvir, ou Escape para voltar à tela de busca agora. "
      "Tecle F1 para ajuda."_cp;
  for (auto _ : state) {
    sink(*rt).clear_captured();
    const uint64_t t0 = steady_ns();
    speak(*rt, sentence);
    const double latency = first_block_after(*rt, t0);
    if (latency < 0) {
      state.SkipWithError("no sound reached the device");
      break;
    }
    state.SetIterationTime(latency);
  }
  state.counters["characters"] = double(sentence.size());
  release_diphone_voice(*rt);
}
BENCHMARK(BM_SpeakFirstBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
