// Run control: the store, how a run ends and what is said then, the exit
// status, and the wait for Enter after a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter_fixture.h"
#include "interpreter/interpreter_runtime.h"
#include "sound/wav_format.h"
#include "speech/front_end.h"
#include "text/encoding.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Each case starts the runtime itself, with the keys it types.
class RunControl : public testing::InterpreterTest {
 protected:
  // The empty body replaces the fixture's SetUp, so nothing touches rt before each test's own
  // start() call.
  void SetUp() override {}
  // The first n rows of the screen, in Windows-1252 like the literals here.
  std::string screen_rows(int n) {
    // Converted back to Windows-1252 so it compares byte for byte with the _cp literals.
    const std::string screen = utf8_to_cp1252(console_screen_text(rt));
    size_t end = 0;
    // Each pass searches from one past the previous break; for "a\nb\nc" with n = 2, end goes 1
    // then 3 and the result is "a\nb". With fewer breaks, find returns npos and substr gives the
    // whole screen.
    for (int i = 0; i < n && end != std::string::npos; ++i) end = screen.find('\n', end + 1);
    return screen.substr(0, end);
  }
};

TEST_F(RunControl, NormalEndSaysFimDoScript) {
  start();
  // The blank line and the line starting with * run without speaking or failing, so only the
  // written text and the end message are heard.
  load({"escreve \"olá\""_cp, "", "* nada"});
  const RunResult r = finish_run(rt);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(rt.exit_status, 0);
  EXPECT_EQ(said(), (std::vector<std::string>{"olá"_cp, "Fim do script"}));
  EXPECT_EQ(screen_rows(2), "olá\nFim do script"_cp);
  EXPECT_EQ(console_row(rt), 3);  // one line break after the message
  // The store is spent.
  EXPECT_EQ(rt.interp.line_count, 0);
  // With the store empty, a second run has nothing to execute and reports no failure.
  EXPECT_FALSE(run_script(rt).failed);
}

TEST_F(RunControl, EmptyScriptEndsAtOnce) {
  start();
  // Nothing loaded at all still reaches the normal end and its message.
  finish_run(rt);
  EXPECT_EQ(said(), std::vector<std::string>{"Fim do script"});
}

TEST_F(RunControl, TerminaMudoEndsSilently) {
  start();
  struct Case {
    const char* line;
    bool fim_said;
  };
  // Only the word MUDO, in any case, silences the end; a further word after it behaves like a
  // plain TERMINA. In every case the ESCREVE on the second line is never heard, so TERMINA stops
  // the run there.
  for (const Case& c : {Case{"termina mudo", false}, Case{"TERMINA Mudo", false}, Case{"termina", true},
                        Case{"termina mudo já"_cp, true}}) {
    rt.transcript.lines.clear();
    load({c.line, "escreve \"depois\""});
    const RunResult r = finish_run(rt);
    EXPECT_FALSE(r.failed) << c.line;
    EXPECT_EQ(said(), c.fim_said ? std::vector<std::string>{"Fim do script"} : std::vector<std::string>{})
        << c.line;
  }
}

TEST_F(RunControl, FailureNamesTheLineAndWaitsForEnter) {
  start("{Enter}");
  for (int n = 1; n <= 24; ++n) ASSERT_TRUE(add_script_line(rt, "seja x " + std::to_string(n), n));
  ASSERT_TRUE(add_script_line(rt, "foo", 25));
  ASSERT_TRUE(add_script_line(rt, "seja y 1", 26));
  const RunResult r = finish_run(rt);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 25);
  EXPECT_EQ(rt.exit_status, 1);
  EXPECT_EQ(variable(rt, 'X' - 'A'), "24");
  EXPECT_EQ(variable(rt, 'Y' - 'A'), "");
  // The line number is spoken as a separate item, while the screen shows it on the same row as the
  // text.
  EXPECT_EQ(said(),
            (std::vector<std::string>{"Comando inválido: FOO"_cp, "Erro de execução na linha "_cp, "25"}));
  EXPECT_EQ(screen_rows(2), "Comando inválido: FOO\nErro de execução na linha 25"_cp);
  // The Enter was taken by the wait.
  EXPECT_FALSE(console_key_waiting(rt));
}

TEST_F(RunControl, StoreLimits) {
  start();
  // Line numbers run from 1 to kMaxScriptLines; 0 and one past the top are refused.
  EXPECT_FALSE(add_script_line(rt, "x", 0));
  EXPECT_FALSE(add_script_line(rt, "x", kMaxScriptLines + 1));
  EXPECT_TRUE(add_script_line(rt, "seja x 1", kMaxScriptLines));
  EXPECT_EQ(rt.interp.line_count, kMaxScriptLines);
  // Lines never added are empty and do nothing.
  EXPECT_FALSE(run_script(rt).failed);
  EXPECT_EQ(variable(rt, 'X' - 'A'), "1");
}

TEST_F(RunControl, ResetClearsVariablesButNotTheFlagsOfTheModule) {
  start();
  load({"seja $nome 1", "seja a 2", "debug"});
  run_script(rt);
  EXPECT_TRUE(rt.interp.debug_flag);
  // Reset clears the values and the name table but leaves stop_flag and debug_flag as the run left
  // them.
  reset_interpreter(rt);
  EXPECT_TRUE(rt.interp.vars.names.empty());
  EXPECT_EQ(variable(rt, 0), "");
  EXPECT_TRUE(rt.interp.stop_flag);
  EXPECT_TRUE(rt.interp.debug_flag);
}

TEST_F(RunControl, GarbageLinesFailCleanly) {
  start("{Enter}");
  std::string garbage;
  // Steps of 37 modulo 256; as 37 is odd, each run of 256 bytes holds every byte value once.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
  load({"seja x \"" + std::string(1 << 20, 'a'), garbage});
  const RunResult r = finish_run(rt);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 2);
  EXPECT_EQ(variable(rt, 'X' - 'A').size(), 1u << 20);
}

// A short 8-bit mono WAV file of silence.
void write_silence_wav(const std::filesystem::path& path) {
  // Every byte starts at 128, the zero level of unsigned 8-bit samples, so the 110 bytes after the
  // header are silence.
  std::vector<uint8_t> image(kWavHeaderSize + 110, 128);
  make_wav_header(image.data(), 110, 11025, 1, 8);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

TEST_F(RunControl, RecordedEndMessageReplacesTheSpokenOne) {
  start();
  const auto dir =
      std::filesystem::temp_directory_path() / ("cantoria_run_control_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  write_silence_wav(dir / "SCFIM.wav");
  speech_set_directories(rt, dir.string(), dir.string());
  finish_run(rt);
  std::filesystem::remove_all(dir);
  // With SCFIM.wav in the speech folders, the end message is played as a recording: nothing is
  // synthesised, and the transcript logs the message name instead.
  EXPECT_TRUE(said().empty());
  EXPECT_NE(std::find(rt.transcript.lines.begin(), rt.transcript.lines.end(), "message SCFIM"),
            rt.transcript.lines.end());
  EXPECT_EQ(screen_rows(1), "Fim do script");  // written either way
}

}  // namespace
}  // namespace cantoria
