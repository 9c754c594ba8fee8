// Child programs: streams, time-outs, ending and collecting them.
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace cantoria::platform {
namespace {

SpawnRequest shell(const std::string& script, ChildStream in = ChildStream::pipe,
                   ChildStream out = ChildStream::pipe, ChildStream err = ChildStream::pipe) {
  SpawnRequest r;
  r.argv = {"/bin/sh", "-c", script};
  r.input = in;
  r.output = out;
  r.errors = err;
  return r;
}

// Every child this test program started has been collected.
bool no_children_left() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Feeds `input` and reads output and errors until both end, the way a
// caller must when the pipes are smaller than what flows through them.
void exchange(ChildProcess& child, const std::string& input, std::string& out, std::string& err) {
  size_t sent = 0;
  char buf[8192];
  while (child.is_open(StdStream::output) || child.is_open(StdStream::errors)) {
    if (child.is_open(StdStream::input) && sent == input.size()) child.close(StdStream::input);
    ASSERT_EQ(child.wait(child.is_open(StdStream::input), 5000), WaitResult::ready);
    if (child.is_open(StdStream::input)) {
      const IoResult r = child.write(input.data() + sent, input.size() - sent);
      ASSERT_TRUE(r.status == IoResult::done || r.status == IoResult::would_block);
      sent += r.bytes;
    }
    for (auto [stream, into] : {std::pair{StdStream::output, &out}, std::pair{StdStream::errors, &err}}) {
      for (;;) {
        const IoResult r = child.read(stream, buf, sizeof buf);
        if (r.status == IoResult::done) {
          into->append(buf, r.bytes);
          continue;
        }
        if (r.status == IoResult::ended) child.close(stream);
        break;
      }
    }
  }
}

TEST(Programs, StreamsCarryDataBothWaysAndTheExitCodeIsCollected) {
  // More than any pipe holds, so the child blocks on its output until we
  // read while we still have input to give it.
  std::string input;
  for (int i = 0; input.size() < 3'000'000; ++i) input += "linha " + std::to_string(i) + "\n";
  ChildProcess child;
  ASSERT_TRUE(spawn_process(shell("cat; echo fim >&2; exit 3"), child));
  EXPECT_TRUE(child.running());
  std::string out, err;
  exchange(child, input, out, err);
  EXPECT_TRUE(out == input) << "output of " << out.size() << " bytes for " << input.size();
  EXPECT_EQ(err, "fim\n");
  const ExitStatus status = child.reap();
  EXPECT_EQ(status.kind, ExitStatus::exited);
  EXPECT_EQ(status.code, 3);
  EXPECT_FALSE(child.running());
  EXPECT_TRUE(no_children_left());
}

TEST(Programs, DiscardedStreamsAreNotOurs) {
  ChildProcess child;
  ASSERT_TRUE(spawn_process(shell("read x; echo lost; echo \"[$x]\" >&2", ChildStream::discard,
                                  ChildStream::discard, ChildStream::pipe),
                            child));
  EXPECT_FALSE(child.is_open(StdStream::input));
  EXPECT_FALSE(child.is_open(StdStream::output));
  EXPECT_EQ(child.write("x\n", 2).status, IoResult::broken);
  std::string out, err;
  exchange(child, "", out, err);
  EXPECT_EQ(err, "[]\n");  // its input read as empty
  EXPECT_EQ(child.reap().code, 0);
}

TEST(Programs, AHungChildTimesOutAndIsKilled) {
  ChildProcess child;
  ASSERT_TRUE(spawn_process(shell("exec sleep 30"), child));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(child.wait(false, 100), WaitResult::timed_out);
  child.kill();
  const ExitStatus status = child.reap();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(status.kind, ExitStatus::signalled);
  EXPECT_EQ(status.code, SIGKILL);
  EXPECT_TRUE(no_children_left());

  ASSERT_TRUE(spawn_process(shell("exec sleep 30"), child));
  child.terminate();
  EXPECT_EQ(child.reap().code, SIGTERM);
}

TEST(Programs, AChildLeftRunningIsEndedWhenDropped) {
  const auto start = std::chrono::steady_clock::now();
  {
    ChildProcess child;
    ASSERT_TRUE(spawn_process(shell("exec sleep 30"), child));
    ChildProcess moved = std::move(child);
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(moved.running());
    ASSERT_TRUE(spawn_process(shell("exec sleep 30"), moved));  // replaces the first
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(no_children_left());
}

// The test program keeps the default action of SIGPIPE: were it raised,
// the program would end here.
TEST(Programs, WritingToAChildThatHasGoneReportsBrokenWithoutASignal) {
  ChildProcess child;
  ASSERT_TRUE(spawn_process(shell("exit 0", ChildStream::pipe, ChildStream::discard), child));
  char buf[16];
  while (child.is_open(StdStream::errors)) {  // its end closes when it exits
    ASSERT_EQ(child.wait(false, 5000), WaitResult::ready);
    if (child.read(StdStream::errors, buf, sizeof buf).status == IoResult::ended)
      child.close(StdStream::errors);
  }
  ASSERT_TRUE(child.is_open(StdStream::input));
  IoResult r;
  for (int i = 0; i < 100 && (r = child.write("abc\n", 4)).status == IoResult::done; ++i) ::usleep(10000);
  EXPECT_EQ(r.status, IoResult::broken);
  EXPECT_EQ(child.reap().kind, ExitStatus::exited);
}

TEST(Programs, AProgramThatCannotRunIsRefused) {
  for (const char* program : {"/nonexistent/program", "no-such-program-anywhere", ""}) {
    SpawnRequest r;
    r.argv = {program};
    r.input = r.output = r.errors = ChildStream::pipe;
    ChildProcess child;
    EXPECT_FALSE(spawn_process(r, child)) << program;
    EXPECT_FALSE(child.running());
  }
  EXPECT_TRUE(no_children_left());
}

// Bit of SIGPIPE in a "SigIgn:" mask of /proc/<pid>/status.
bool ignores_broken_pipe(const std::string& status) {
  const size_t at = status.find("SigIgn:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
  return (mask >> (SIGPIPE - 1)) & 1;
}

TEST(Programs, IgnoringBrokenPipesIsOursAloneNotTheChildrens) {
  ignore_broken_pipe_signal();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  EXPECT_EQ(::write(fds[1], "x", 1), -1);  // we are still here
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);

  std::ifstream self("/proc/self/status");
  EXPECT_TRUE(ignores_broken_pipe(std::string(std::istreambuf_iterator<char>(self), {})));
  SpawnRequest r;
  r.argv = {"cat", "/proc/self/status"};
  r.output = ChildStream::pipe;
  ChildProcess child;
  ASSERT_TRUE(spawn_process(r, child));
  std::string out, err;
  exchange(child, "", out, err);
  child.reap();
  EXPECT_NE(out.find("SigIgn:"), std::string::npos);
  EXPECT_FALSE(ignores_broken_pipe(out));
  ::signal(SIGPIPE, SIG_DFL);
}

TEST(Programs, RunningProgramsAreListedByName) {
  ChildProcess child;
  ASSERT_TRUE(spawn_process(shell("exec sleep 30"), child));
  std::vector<std::string> names;
  // The child turns into "sleep" once the shell has replaced itself.
  for (int i = 0; i < 200; ++i) {
    names = running_program_names();
    if (std::find(names.begin(), names.end(), "sleep") != names.end()) break;
    ::usleep(10000);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "sleep"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "unit_platform_programs_test"), names.end());
  for (const std::string& name : names) EXPECT_EQ(name.find('/'), std::string::npos) << name;
}

}  // namespace
}  // namespace cantoria::platform
