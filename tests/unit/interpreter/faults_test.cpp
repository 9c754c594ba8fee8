// The program under faults of the machine it runs on: a sound device that
// goes away mid-sound, a clock that jumps, a disk that fills up or a file
// that may grow no further. Waits must still end, keys must still be read,
// and a write that failed must be reported as a failure, never lost silently.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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


// ---- a loop that never waits ----

// The run loop looks at the window as it goes, so a key pressed or the
// window closed while a script loops without waiting still ends it.
TEST(Faults, ALoopThatNeverWaitsEndsWhenBreakIsPressedOrTheWindowClosed) {
  const struct {
    const char* name;
    const char* keys;  // typed once the loop runs, on the real clock
  } cases[] = {
      {"Control+Break", "{Wait 200}{Break}"},
      {"closing the window", "{Wait 200}{Close}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rt = runtime_with({}, c.keys, false);
    testing::headless_window(*rt).set_patient(false);
    const auto started = std::chrono::steady_clock::now();
    run_lines(*rt, {"escreve \"antes\"", "@a", "desvia @a"});
    EXPECT_TRUE(rt->quitting);
    EXPECT_LT(seconds_since(started), 20.0);
    // What it showed stays for the final screen.
    EXPECT_NE(console_screen_text(*rt).find("antes"), std::string::npos);
  }
}

// ---- what grows from outside is bounded ----

bool said_text(InterpreterRuntime& rt, std::string_view text) {
  const std::vector<std::string> words = testing::said(rt);
  return std::find(words.begin(), words.end(), std::string(text)) != words.end();
}

// A value doubled or multiplied without end, and a line of a file that
// never ends: the command fails with the reason once the value would pass
// the bound, the memory stays free, the program is not ended.
TEST(Faults, ValuesAndLinesStopAtTheLongestValue) {
  const std::string dir = temp_folder();
  const std::string endless = dir + "/sem_fim.txt";
  // A file of zero bytes and no line end, a little over the bound, without
  // taking the disk (a hole).
  {
    std::FILE* f = std::fopen(endless.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), static_cast<off_t>(kMaxValueBytes + 4096)), 0);
    std::fclose(f);
  }
  const struct {
    const char* name;
    std::vector<std::string> lines;
    int failing_line;
  } cases[] = {
      {"a value doubled", {"seja a \"x\"", "@d", "concatena a a", "desvia @d"}, 3},
      {"text put before every character", {"seja a \"xy\"", "@d", "substitui a \"\" \"abcd\"", "desvia @d"}, 3},
      {"encoding a value again and again", {"seja a \"xyz\"", "@d", "codbase64 a", "desvia @d"}, 3},
      {"a line of a file without line ends", {"abre #1 " + quoted(endless), "le #1 a"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rt = runtime_with({}, "", true);
    const RunResult r = run_lines(*rt, c.lines);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.line, c.failing_line);
    EXPECT_LE(variable(*rt, 0).size(), kMaxValueBytes);
    EXPECT_TRUE(said_text(*rt, kValueTooLong));
    EXPECT_FALSE(rt->quitting);
    run_lines(*rt, {"fecha #1"});
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

// Where a regular file is meant, a FIFO or a device is refused at once with
// the reason, rather than waited on for ever or read without end.
TEST(Faults, OpeningAFifoOrADeviceIsRefusedAtOnce) {
  const std::string dir = temp_folder();
  const std::string fifo = dir + "/fila";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"reading a FIFO nobody writes", "abre #1 " + quoted(fifo)},
      {"adding to a FIFO nobody reads", "abre #1 " + quoted(fifo) + " &"},
      {"reading a device without end", "abre #1 \"/dev/zero\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rt = runtime_with({}, "", true);
    const auto started = std::chrono::steady_clock::now();
    const RunResult r = run_lines(*rt, {c.line});
    EXPECT_LT(seconds_since(started), 10.0);
    EXPECT_TRUE(r.failed);
    const std::vector<std::string> words = testing::said(*rt);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                            [](const std::string& w) { return w.find("arquivo comum") != std::string::npos; }))
        << "the reason was not said";
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

// ---- a target replaced whole or not at all ----

// Every command that reads one file and writes another, in every situation
// where it cannot (or must not) write: the command says so (its status or
// CHECA), returns promptly, and the old target keeps every byte it held.
TEST(Faults, AFileWritingCommandThatCannotFinishLeavesTheOldTargetAsItWas) {
  constexpr int64_t kLimit = 8192;
  const std::string kOld = "conteudo antigo\r\n";
  const struct {
    const char* name;
    const char* command;
    const char* source_line;  // the source holds a thousand of these
  } commands[] = {
      {"copying", "REPLICA", "abcdefghijklmnopqrstuvwxyz0123456789\r\n"},
      {"copying with &", "REPLICA", "abcdefghijklmnopqrstuvwxyz0123456789\r\n"},
      {"encoding", "CODARQBASE64", "abcdefghijklmnopqrstuvwxyz0123456789\r\n"},
      {"decoding", "DECODARQBASE64", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY\r\n"},
  };
  enum class Place { same_file, full_disk, read_only_folder, fifo_target, fifo_source };
  const struct {
    const char* name;
    Place place;
  } places[] = {
      {"the target is the source under another spelling", Place::same_file},
      {"the disk fills up (file-limit)", Place::full_disk},
      {"the target's folder is read-only", Place::read_only_folder},
      {"the target is a FIFO", Place::fifo_target},
      {"the source is a FIFO", Place::fifo_source},
  };
  for (const auto& place : places) {
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(place.name) + ", " + c.name);
      const bool tolerant = std::string_view(c.name).ends_with("&");
      const std::string dir = temp_folder();
      const std::string folder = dir + "/pasta";
      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
      std::string source = folder + "/dado.bin";
      std::string target = folder + "/alvo.txt";
      {
        std::ofstream out(source, std::ios::binary);
        for (int i = 0; i < 1000; ++i) out << c.source_line;
      }
      std::ofstream(target, std::ios::binary) << kOld;
      platform::HeadlessFaults faults;
      bool skipped = false;
      switch (place.place) {
        case Place::same_file:
          // The case-blind lookup finds the source itself.
          target = folder + "/DADO.BIN";
          break;
        case Place::full_disk:
          faults.file_size_limit = kLimit;
          break;
        case Place::read_only_folder:
          ::chmod(folder.c_str(), 0500);
          // The superuser writes in any folder: a read-only mount then.
          if (::access(folder.c_str(), W_OK) == 0) {
            ::chmod(folder.c_str(), 0700);
            skipped = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                      ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0;
          }
          break;
        case Place::fifo_target:
          ::unlink(target.c_str());
          ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
          break;
        case Place::fifo_source:
          ::unlink(source.c_str());
          ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
          break;
      }
      if (skipped) {
        std::printf("skipped here: %s\n", place.name);
        ::umount(folder.c_str());
        std::system(("rm -rf '" + dir + "'").c_str());
        continue;
      }
      const std::string old_source = place.place == Place::fifo_source ? "" : read_file(source);
      auto rt = runtime_with(faults, "", true);
      const auto started = std::chrono::steady_clock::now();
      const RunResult result = run_lines(*rt, {std::string(c.command) + " " + cantoria::quoted(source) + " " +
                                                   cantoria::quoted(target) + (tolerant ? " &" : "")});
      EXPECT_LT(seconds_since(started), 10.0) << "the command waited";
      platform::limit_file_size(-1);
      if (place.place == Place::same_file && std::string_view(c.command) == "REPLICA") {
        // A copy onto itself has nothing to do.
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(rt->interp.check_status, 0);
      } else if (tolerant) {
        EXPECT_FALSE(result.failed);
        EXPECT_NE(rt->interp.check_status, 0) << "CHECA says the copy was made";
      } else {
        EXPECT_TRUE(result.failed) << "reported as done";
      }
      EXPECT_FALSE(rt->quitting);
      if (place.place == Place::fifo_target) {
        struct stat st {};
        EXPECT_TRUE(::stat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
      } else if (place.place == Place::same_file) {
        EXPECT_EQ(read_file(source), old_source) << "the source was changed";
      } else {
        EXPECT_EQ(read_file(target), kOld) << "the old target lost its bytes";
      }
      if (place.place == Place::read_only_folder) {
        ::umount(folder.c_str());
        ::chmod(folder.c_str(), 0700);
      }
      // No half-written file is left behind beside the target.
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "dado.bin" || name == "alvo.txt") << "left behind: " << name;
      }
      std::system(("rm -rf '" + dir + "'").c_str());
    }
  }
}

// The same commands when nothing stands in the way: the target is
// replaced whole, a second run over the same names replaces it again, and
// the permissions of the old target stay.
TEST(Faults, AFileWritingCommandReplacesItsTargetWhole) {
  const std::string dir = temp_folder();
  const std::string source = dir + "/origem.txt", target = dir + "/alvo.txt", back = dir + "/volta.txt";
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "linha " + std::to_string(i) + "\r\n";
  std::ofstream(source, std::ios::binary) << text;
  std::ofstream(target, std::ios::binary) << "antigo";
  ::chmod(target.c_str(), 0640);
  auto rt = runtime_with({}, "", true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_FALSE(run_lines(*rt, {"REPLICA " + quoted(source) + " " + quoted(target) + " &", "CHECA S"}).failed);
    EXPECT_EQ(variable(*rt, 'S' - 'A'), "0");
    EXPECT_EQ(read_file(target), text);
    ASSERT_FALSE(run_lines(*rt, {"CODARQBASE64 " + quoted(target) + " " + quoted(back)}).failed);
    ASSERT_FALSE(run_lines(*rt, {"DECODARQBASE64 " + quoted(back) + " " + quoted(target)}).failed);
    EXPECT_EQ(read_file(target), text);
  }
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace cantoria
