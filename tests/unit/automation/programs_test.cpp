// Programs started by scripts: real children, their captured output read
// without blocking, the process list, and nothing left behind.
#include "automation/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../test_runtime.h"
#include "config/script_files.h"
#include "forms/forms_runtime.h"
#include "platform/filesystem.h"

namespace cantoria {
namespace {

using testing::make_layer_runtime;

// A folder of its own for what the children write, made the current one
// (EXECUTA works there), removed afterwards.
class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantoria_programs_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_dir_ = platform::current_directory();
    ASSERT_TRUE(platform::change_directory(dir_));
  }
  void TearDown() override {
    rt_.reset();
    platform::change_directory(old_dir_);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // An executable shell script in the folder.
  void write_script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
  }

  // Reads the captured program until it has ended and everything is read.
  std::string read_all() {
    std::string all;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::string part = read_captured_output(st());
      all += part;
      const bool open = st().captured.child.is_open(platform::StdStream::output) ||
                        st().captured.child.is_open(platform::StdStream::errors);
      if (!open || std::chrono::steady_clock::now() > give_up) break;
      if (part.empty()) st().captured.child.wait(false, 200);
    }
    // Collected here, so no test leaves a zombie for the next to see.
    while (!st().captured.child.try_reap() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return all;
  }

  AutomationState& st() { return rt_->automation_state; }
  FormsRuntime& rt() { return *rt_; }

  struct Holder : FormsRuntime {
    using FormsRuntime::FormsRuntime;
    AutomationState automation_state;
  };
  std::unique_ptr<Holder> rt_ = make_layer_runtime<Holder>();
  std::string dir_, old_dir_;
};

// Every child this test program started has been collected.
bool no_zombies() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST_F(ProgramsTest, CapturedOutputJoinsTheStreamsAsTheScriptExpects) {
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"printf abc", "abc\r\n\r\n"},                              // output alone: two line ends
      {"printf err >&2", "err\r\n"},                              // errors alone: one
      {"printf abc; printf err >&2", "abc\r\nerr\r\n"},           // both
      {"exit 0", ""},                                             // nothing written
      {"printf 'a\\000b'", "a\r\n\r\n"},                          // C text ends at a zero byte
      {"printf 'a\\303\\247\\303\\243o'", "a\xE7\xE3o\r\n\r\n"},  // UTF-8 becomes Windows-1252
  };
  EXPECT_EQ(read_captured_output(st()), "");  // before any captured run
  for (const Case& c : cases) {
    write_script("p.sh", c.script);
    ASSERT_TRUE(start_captured_program(rt(), st(), "p.sh")) << c.script;
    // Wait for the end so both streams are there for one read.
    while (st().captured.child.running() && !st().captured.child.try_reap())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(read_captured_output(st()), c.expected) << c.script;
  }
}

TEST_F(ProgramsTest, HugeOutputArrivesWholeOverSeveralReads) {
  // 300 000 bytes, more than a pipe holds and than one read takes.
  write_script("big.sh", "i=0; while [ $i -lt 3000 ]; do printf '%099d\\n' $i; i=$((i+1)); done");
  ASSERT_TRUE(start_captured_program(rt(), st(), "big.sh"));
  std::string all = read_all();
  std::string expected;
  char line[128];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(line, sizeof line, "%099d\n", i);
    expected += line;
  }
  // Each read of output carries its own CR LF pair after it.
  std::string joined;
  size_t at = 0;
  while ((at = all.find("\r\n\r\n")) != std::string::npos) {
    joined += all.substr(0, at);
    all.erase(0, at + 4);
  }
  EXPECT_EQ(all, "");
  EXPECT_EQ(joined, expected);
}

TEST_F(ProgramsTest, ArgumentsArriveExactlyAndNothingIsAShell) {
  write_script("args.sh", "s=; for a in \"$@\"; do s=\"$s[$a]\"; done; printf '%s' \"$s\"");
  const std::string line =
      "args.sh \"$(touch pwned)\" ; `touch pwned2` 'q' \"a \\\"quoted\\\" b\" back\\slash x|y > z & w";
  ASSERT_TRUE(start_captured_program(rt(), st(), line));
  EXPECT_EQ(read_all(),
            "[$(touch pwned)][;][`touch][pwned2`]['q'][a \"quoted\" b][back/slash][x|y][>][z][&][w]\r\n\r\n");
  EXPECT_FALSE(platform::path_exists(dir_ + "/pwned"));
  EXPECT_FALSE(platform::path_exists(dir_ + "/pwned2"));
  EXPECT_FALSE(platform::path_exists(dir_ + "/z"));
}

TEST_F(ProgramsTest, WindowsPathArgumentsAreTheFilesTheScriptOpens) {
  platform::make_directory(dir_ + "/temp");
  write_script("w.sh", "printf '%s' \"$2\" > \"$1\"");
  ASSERT_TRUE(launch_program(rt(), st(), "w.sh", "\"temp\\vdrs.tmp\" conteudo"));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!st().started.empty() && std::chrono::steady_clock::now() < give_up) {
    collect_ended_programs(st());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(script_file_exists(rt().config, "temp\\vdrs.tmp"));
  std::ifstream in(to_native_path(rt().config, "temp\\vdrs.tmp"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "conteudo");
  EXPECT_TRUE(no_zombies());
}

TEST_F(ProgramsTest, ProgramRunningMatchesNamesAsWindowsWouldAndEndedOnesAreCollected) {
  ASSERT_TRUE(launch_program(rt(), st(), "sleep", "30"));
  for (const char* name : {"sleep", "SLEEP.EXE", "sleep.exe ", "\tSleep.Exe\r\n"})
    EXPECT_TRUE(program_running(st(), name)) << name;
  for (const char* name : {"slee", "sleep.ex", "sleepy", "", ".exe"})
    EXPECT_FALSE(program_running(st(), name)) << name;

  ASSERT_EQ(st().started.size(), 1u);
  st().started.front().child.kill();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!st().started.empty() && std::chrono::steady_clock::now() < give_up) {
    collect_ended_programs(st());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(st().started.empty());
  EXPECT_TRUE(no_zombies());
}

TEST_F(ProgramsTest, MissingProgramsFailAndANewCaptureLetsTheOldOneGo) {
  EXPECT_FALSE(launch_program(rt(), st(), "no-such-program-here", ""));
  EXPECT_FALSE(start_captured_program(rt(), st(), "no-such-program-here -x"));
  EXPECT_FALSE(start_captured_program(rt(), st(), ""));
  EXPECT_EQ(read_captured_output(st()), "");

  write_script("slow.sh", "printf one; exec sleep 30");
  ASSERT_TRUE(start_captured_program(rt(), st(), "slow.sh"));
  write_script("quick.sh", "printf two");
  ASSERT_TRUE(start_captured_program(rt(), st(), "quick.sh"));
  EXPECT_EQ(read_all(), "two\r\n\r\n");
  // The first one still runs, tracked only to be collected.
  ASSERT_EQ(st().started.size(), 1u);
  EXPECT_FALSE(st().started.front().child.is_open(platform::StdStream::output));
  st().started.front().child.kill();
  st().started.front().child.reap();
}

TEST_F(ProgramsTest, LaunchModesByTheCountOfAmpersands) {
  EXPECT_EQ(launch_mode_for(0), LaunchMode::shown_awaited);
  EXPECT_EQ(launch_mode_for(1), LaunchMode::shown);
  EXPECT_EQ(launch_mode_for(2), LaunchMode::hidden);
  EXPECT_EQ(launch_mode_for(3), LaunchMode::captured);
  EXPECT_EQ(launch_mode_for(4), LaunchMode::shown);
  EXPECT_EQ(launch_mode_for(9), LaunchMode::shown);
}

TEST_F(ProgramsTest, WithoutAWindowSystemTheWaitReturnsAndSaysWhyOnce) {
  write_script("q.sh", "exit 0");
  EXPECT_TRUE(execute_program(rt(), st(), "q.sh", LaunchMode::shown_awaited));
  EXPECT_FALSE(execute_program(rt(), st(), "no-such-program-here", LaunchMode::shown_awaited));
  int said = 0;
  for (const std::string& line : rt().transcript.lines)
    if (line.rfind("say Sem sistema de janelas", 0) == 0) ++said;
  EXPECT_EQ(said, 1);
}

// The pause after a program gives the console back: the full build keeps
// it within 0-1000 ms (1000 otherwise); the reduced one trims blanks, takes
// 500 ms for anything that is not a number and sets no upper limit.
TEST(ProgramReturnPause, ByBuild) {
  const struct {
    const char* value;  // absent when null
    int full, reduced;
  } cases[] = {
      {nullptr, 1000, 500}, {"250", 250, 250},   {"\" 250 \"", 1000, 250}, {"3000", 1000, 3000},
      {"-5", 1000, 0},      {"logo", 1000, 500}, {"99999", 1000, 65535},
  };
  for (const auto& c : cases) {
    for (const bool reduced : {false, true}) {
      auto rt = testing::make_layer_runtime<FormsRuntime>();
      rt->config.variant = reduced ? kReducedBuild : kFullBuild;
      testing::use_test_config(
          *rt, c.value ? std::string("[SONARA]\nTEMPOESPERAPROGVOLTAR=") + c.value + "\n" : "");
      EXPECT_EQ(program_return_pause(rt->config), reduced ? c.reduced : c.full)
          << (c.value ? c.value : "(absent)") << (reduced ? " reduced" : " full");
    }
  }
}

}  // namespace
}  // namespace cantoria
