// Programs and media as scripts poll them: EXISTEPROG with 500 more
// processes running (target: 2 ms), an MCI status query (target: 1 ms),
// and opening a local media file until its length is known (target:
// 150 ms). The media file is made by ffmpeg when the benchmark starts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "automation/mci.h"
#include "automation/programs.h"
#include "console/console.h"
#include "platform/filesystem.h"
#include "platform/headless/headless.h"
#include "platform/programs.h"
#include "runtime/runtime.h"

namespace {

using namespace cantoria;

// The runtime uses the headless platform with a fast clock, and the console module is started
// before any MCI command is sent.
std::unique_ptr<Runtime> headless_runtime() {
  platform::HeadlessOptions options;
  options.fast_clock = true;
  auto rt = std::make_unique<Runtime>(platform::make_headless_platform(options));
  console_module_start(*rt);
  return rt;
}

void BM_ExisteProgWith500Processes(benchmark::State& state) {
  // The 500 sleep children only lengthen the process list that program_running has to read. They
  // are killed and reaped after the timed loop.
  std::vector<platform::ChildProcess> sleepers(500);
  for (platform::ChildProcess& c : sleepers) {
    platform::SpawnRequest request;
    request.argv = {"sleep", "600"};
    request.input = request.output = request.errors = platform::ChildStream::discard;
    if (!platform::spawn_process(request, c)) {
      state.SkipWithError("cannot start 500 processes");
      return;
    }
  }
  AutomationState st;
  for (auto _ : state)
    benchmark::DoNotOptimize(program_running(st, "wget.exe "));  // not there: every entry read
  for (platform::ChildProcess& c : sleepers) {
    c.kill();
    c.reap();
  }
}
BENCHMARK(BM_ExisteProgWith500Processes)->Unit(benchmark::kMillisecond);

// A one-second tone in a folder of its own, removed at the end.
struct MediaFile {
  std::string dir, file;
  MediaFile() {
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the new folder's name; if it
    // fails, dir and file both stay empty.
    char pattern[] = "/tmp/cantoria_bench_XXXXXX";
    if (!::mkdtemp(pattern)) return;
    dir = pattern;
    const std::string path = dir + "/tom.wav";
    const std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i sine=duration=1 '" + path + "'";
    // file is set only when ffmpeg exits with status 0, and the benchmarks skip when it is empty.
    // The quotes keep the path a single shell word.
    if (std::system(cmd.c_str()) == 0) file = path;
  }
  ~MediaFile() {
    if (!file.empty()) platform::remove_file(file);
    if (!dir.empty()) platform::remove_directory(dir);
  }
};

void BM_MciStatusQuery(benchmark::State& state) {
  MediaFile media;
  if (media.file.empty()) {
    state.SkipWithError("ffmpeg could not make the media file");
    return;
  }
  auto rt = headless_runtime();
  AutomationState st;
  // Only the answer "1" counts as opened; any other answer skips the benchmark before any query is
  // timed.
  if (mci_command(*rt, st, "open \"" + media.file + "\" alias musica") != "1") {
    state.SkipWithError("the media file did not open");
    return;
  }
  mci_command(*rt, st, "play musica");
  const char* queries[] = {"status musica position", "status musica mode", "status musica length"};
  int i = 0;
  // i cycles 0, 1, 2, so the three status queries take turns evenly across the timed iterations.
  for (auto _ : state) benchmark::DoNotOptimize(mci_command(*rt, st, queries[i++ % 3]));
  mci_command(*rt, st, "close musica");
}
BENCHMARK(BM_MciStatusQuery)->Unit(benchmark::kMicrosecond);

void BM_MciOpenUntilLength(benchmark::State& state) {
  MediaFile media;
  if (media.file.empty()) {
    state.SkipWithError("ffmpeg could not make the media file");
    return;
  }
  auto rt = headless_runtime();
  AutomationState st;
  const std::string open = "open \"mpegvideo!" + media.file + "\" alias musica";
  for (auto _ : state) {
    mci_command(*rt, st, open);
    benchmark::DoNotOptimize(mci_command(*rt, st, "status musica length"));
    // Closing is kept out of the timing, so each iteration measures the open plus the first length
    // query, and the next open starts from a closed alias.
    state.PauseTiming();
    mci_command(*rt, st, "close musica");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MciOpenUntilLength)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
