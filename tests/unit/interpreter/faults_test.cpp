// The program under faults of the machine it runs on: a sound device that
// goes away mid-sound, a clock that jumps, a disk that fills up or a file
// that may grow no further. Waits must still end, keys must still be read,
// and a write that failed must be reported as a failure, never lost silently.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../test_runtime.h"
#include "console/console.h"
#include "interpreter/interpreter.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/key_notation.h"
#include "sound/wav_player.h"

namespace cantoria {
namespace {

// An interpreter on a headless platform with these faults, typing `keys`
// only when the program blocks for a key (so no key cuts a sound short).
std::unique_ptr<InterpreterRuntime> runtime_with(const platform::HeadlessFaults& faults,
                                                 std::string_view keys, bool fast_clock) {
  platform::HeadlessOptions options;
  options.fast_clock = fast_clock;
  options.faults = faults;
  std::string error;
  EXPECT_TRUE(platform::parse_key_notation(keys, options.scripted_keys, error)) << error;
  auto rt = std::make_unique<InterpreterRuntime>(platform::make_headless_platform(options));
  testing::prepare_test_runtime(*rt);
  interpreter_module_start(*rt);
  testing::headless_window(*rt).set_patient(true);
  return rt;
}

// Runs the lines as a program of their own; open files stay open between runs.
RunResult run_lines(InterpreterRuntime& rt, const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& line : lines) EXPECT_TRUE(add_script_line(rt, line, ++n));
  return run_script(rt);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string temp_folder() {
  char pattern[] = "/tmp/cantoria_faults_XXXXXX";
  EXPECT_NE(::mkdtemp(pattern), nullptr);
  return pattern;
}

std::string wav_file(const std::string& path, size_t samples) {
  std::vector<uint8_t> data(samples);
  for (size_t i = 0; i < samples; ++i) data[i] = static_cast<uint8_t>(128 + (i % 64) - 32);
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  };
  std::string image = "RIFF";
  put32(image, uint32_t(36 + samples));
  image += "WAVEfmt ";
  put32(image, 16);
  image += std::string("\x01\x00\x01\x00", 4);
  put32(image, 11025);
  put32(image, 11025);
  image += std::string("\x01\x00\x08\x00", 4);
  image += "data";
  put32(image, uint32_t(samples));
  image.append(data.begin(), data.end());
  std::ofstream(path, std::ios::binary) << image;
  return path;
}

// ---- the sound device goes away ----

TEST(Faults, ASoundDeviceLostMidSoundEndsTheWaitAndKeysAreStillRead) {
  const std::string dir = temp_folder();
  // 20 s of sound: more blocks than the player's ring holds.
  const std::string sound = wav_file(dir + "/longo.wav", 11025 * 20);
  const struct {
    const char* name;
    int lost_after;
    bool fast_clock;
  } cases[] = {
      {"gone before the first block", 0, true},
      {"gone after three blocks", 3, true},
      {"gone with the ring full", 20, true},
      {"gone after three blocks, real time", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessFaults faults;
    faults.audio_lost_after = c.lost_after;
    auto rt = runtime_with(faults, "q", c.fast_clock);
    const auto start = std::chrono::steady_clock::now();
    const int result = wav_play_file(*rt, sound);
    EXPECT_TRUE(result == 0 || result == kWavNoDevice) << result;
    EXPECT_FALSE(wav_busy(*rt));
    if (!c.fast_clock) {
      EXPECT_LT(seconds_since(start), 10.0) << "the wait outlasted a gone device";
    }
    // The next sound finds no device and says so at once.
    EXPECT_EQ(wav_play_file(*rt, sound), kWavNoDevice);
    EXPECT_EQ(console_read_key(*rt), 'q');
    EXPECT_FALSE(rt->quitting);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

// ---- the clock jumps ----

TEST(Faults, WaitsEndAndKeysAreReadWhenTheClockJumps) {
  const struct {
    const char* name;
    int64_t jump_ms;
  } cases[] = {
      {"an hour forward", 3600 * 1000},
      {"an hour back", -3600 * 1000},
      {"a day back", -24 * 3600 * 1000LL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessFaults faults;
    faults.clock_jump_ms = c.jump_ms;
    faults.clock_jump_at_ms = 100;
    auto rt = runtime_with(faults, "q", false);
    // The clock has run long enough for the step back to be whole.
    if (c.jump_ms < 0) static_cast<platform::HeadlessClock&>(*rt->platform->clock).jump(-2 * c.jump_ms);
    const auto start = std::chrono::steady_clock::now();
    // ESPERA in milliseconds and in seconds, and the player's own wait.
    EXPECT_FALSE(run_lines(*rt, {"ESPERA MS 400", "ESPERA 1"}).failed);
    delay_pumping(*rt, 300);
    EXPECT_LT(seconds_since(start), 5.0) << "a wait followed the clock";
    EXPECT_EQ(console_read_key(*rt), 'q');
    EXPECT_FALSE(rt->quitting);
  }
}

// ---- writes that cannot be completed ----

// A place where writes fail: a file that is the full device, a file-size
// limit of the process, a small tmpfs (only where mounting is allowed).
struct Trap {
  const char* name;
  // Prepares the trap in `dir` and answers the path to write to, or nothing
  // when this machine cannot set it up.
  std::function<std::optional<std::string>(const std::string& dir)> set;
  std::function<void(const std::string& dir)> clear;
};

constexpr int64_t kRoom = 8192;

std::vector<Trap> traps() {
  return {
      {"a full disk (/dev/full)",
       [](const std::string& dir) -> std::optional<std::string> {
         const std::string path = dir + "/cheio.txt";
         if (::symlink("/dev/full", path.c_str()) != 0) return std::nullopt;
         return path;
       },
       [](const std::string&) {}},
      {"a file-size limit",
       [](const std::string& dir) -> std::optional<std::string> {
         platform::limit_file_size(kRoom);
         return dir + "/limitado.txt";
       },
       [](const std::string&) { platform::limit_file_size(-1); }},
      {"a full tmpfs",
       [](const std::string& dir) -> std::optional<std::string> {
         const std::string mount_point = dir + "/disco";
         ::mkdir(mount_point.c_str(), 0700);
         if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=8k") != 0) return std::nullopt;
         return mount_point + "/arquivo.txt";
       },
       [](const std::string& dir) { ::umount((dir + "/disco").c_str()); }},
  };
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

TEST(Faults, ALineThatCouldNotBeWrittenIsReportedAndEveryReportedLineIsKept) {
  for (const Trap& trap : traps()) {
    SCOPED_TRACE(trap.name);
    const std::string dir = temp_folder();
    const std::optional<std::string> path = trap.set(dir);
    if (!path) {
      std::printf("skipped here: %s\n", trap.name);
      continue;
    }
    auto rt = runtime_with({}, "", true);
    // "&": the file is made when it does not exist.
    ASSERT_FALSE(run_lines(*rt, {"ABRE #1 " + quoted(*path) + " &"}).failed);
    const std::string line(60, 'x');
    std::string promised;
    bool refused = false;
    for (int i = 0; i < 400 && !refused; ++i) {
      const std::string text = line.substr(0, 50) + std::to_string(1000 + i);
      ASSERT_FALSE(run_lines(*rt, {"ESCREVE #1 " + quoted(text), "CHECA S"}).failed);
      if (variable(*rt, 'S' - 'A') == "0") {
        promised += text + "\r\n";
      } else {
        refused = true;
      }
    }
    EXPECT_TRUE(refused) << "every write was reported as done";
    run_lines(*rt, {"FECHA #1"});
    if (std::string(trap.name).find("/dev/full") == std::string::npos) {
      const std::string kept = read_file(*path);
      EXPECT_EQ(kept.substr(0, promised.size()), promised) << "a line reported as written is missing";
    }
    trap.clear(dir);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
}

TEST(Faults, FileCommandsThatCannotFinishTheirFileFail) {
  const struct {
    const char* name;
    const char* command;  // source and destination follow
    bool source_is_base64;
  } commands[] = {
      {"encoding a file", "CODARQBASE64", false},
      {"decoding a file", "DECODARQBASE64", true},
      {"copying a file", "REPLICA", false},
  };
  for (const Trap& trap : traps()) {
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(trap.name) + ", " + c.name);
      const std::string dir = temp_folder();
      // The source is made before the trap is set.
      const std::string source = dir + "/origem.txt";
      {
        std::ofstream out(source, std::ios::binary);
        for (int i = 0; i < 1000; ++i)
          out << (c.source_is_base64 ? "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY\r\n"
                                     : "abcdefghijklmnopqrstuvwxyz0123456789\r\n");
      }
      const std::optional<std::string> path = trap.set(dir);
      if (!path) {
        std::printf("skipped here: %s\n", trap.name);
        continue;
      }
      auto rt = runtime_with({}, "", true);
      const RunResult result =
          run_lines(*rt, {std::string(c.command) + " " + quoted(source) + " " + quoted(*path)});
      EXPECT_TRUE(result.failed || rt->interp.check_status != 0) << "reported as done";
      EXPECT_FALSE(rt->quitting);
      trap.clear(dir);
      std::system(("rm -rf '" + dir + "'").c_str());
    }
  }
}

}  // namespace
}  // namespace cantoria
