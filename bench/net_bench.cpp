// The line reader of the socket layer on a stream of short lines, as LE on
// a connection reads them: 100 MB through a socket pair, written by a
// second thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "console/console.h"
#include "net/net.h"
#include "platform/headless/headless.h"
#include "speech/speech_runtime.h"

namespace {

void BM_ConnReadLine(benchmark::State& state) {
  using namespace cantoria;
  constexpr size_t kTotal = 100u * 1024 * 1024;
  std::string chunk;
  for (int i = 0; chunk.size() < (1 << 16); ++i) chunk += "linha curta numero " + std::to_string(i) + "\r\n";
  platform::HeadlessOptions options;
  options.fast_clock = true;
  SpeechRuntime rt(platform::make_headless_platform(options));
  console_module_start(rt);
  net::NetState net;
  for (auto _ : state) {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    fcntl(pair[0], F_SETFL, O_NONBLOCK);  // the reader's side, as the platform makes them
    std::thread writer([&] {
      size_t sent = 0;
      while (sent < kTotal) {
        const ssize_t n = ::send(pair[1], chunk.data(), chunk.size(), 0);
        if (n <= 0) break;
        sent += size_t(n);
      }
      ::shutdown(pair[1], SHUT_WR);
    });
    auto conn = net::conn_create(pair[0]);
    std::string line;
    size_t bytes = 0;
    while (net::conn_read_line(rt, net, *conn, line, 0)) bytes += line.size() + 2;
    writer.join();
    ::close(pair[0]);
    ::close(pair[1]);
    state.SetBytesProcessed(state.bytes_processed() + int64_t(bytes));
  }
}
BENCHMARK(BM_ConnReadLine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
