// The media and program commands as scripts use them: EXECUTA, EXISTEPROG,
// CMD, LE CONSOLE, MCI, TOCA, MENSAGEM, HANDLE, MIDI and IMAGEM. Players
// and MIDI are recorded; programs are real.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "interpreter_fixture.h"
#include "platform/filesystem.h"
#include "platform/media.h"
#include "platform/midi.h"

namespace cantoria::testing {
namespace {

// Each test runs in its own temporary directory, which is also the current directory and TMPDIR.
// Media and MIDI output go to recorders that append to the shared logs below.
class MediaCommandsTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/cantoria_cmds_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_dir_ = platform::current_directory();
    // Relative names in scripts, such as "musica.mp3", resolve inside the temporary directory.
    ASSERT_TRUE(platform::change_directory(dir_));
    ::setenv("TMPDIR", dir_.c_str(), 1);
    media_log_ = std::make_shared<std::vector<std::string>>();
    // The 10000 matches what "status musica length" reads back in MciAndToca.
    rt.automation.media = platform::make_recording_media_service(media_log_, 10000);
    midi_log_ = std::make_shared<std::vector<uint32_t>>();
    // midi_answer_ is read only when MIDI is opened, so a test sets it before "midi inicia".
    rt.automation.open_midi = [this] {
      return platform::make_recording_midi_output(midi_log_, midi_answer_);
    };
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    // The old directory comes back before the removal, so later tests do not run inside a deleted
    // directory.
    platform::change_directory(old_dir_);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }

  // Waits for the captured program to end, so all it wrote is there.
  void wait_for_captured() {
    // Polls every 2 ms but gives up after ten seconds, so a child that hangs cannot hang the test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!rt.automation.captured.child.try_reap() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void write_file(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // script reads them.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // A tiny playable WAV: 8-bit mono, 11025 Hz, 4 samples.
  static std::string tiny_wav() {
    std::string w = "RIFF";
    auto le32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i));
    };
    auto le16 = [&](uint16_t v) {
      w += static_cast<char>(v);
      w += static_cast<char>(v >> 8);
    };
    // 36 bytes of "WAVE", the fmt chunk and the data header, plus the 4 sample bytes: 4 + 24 + 8 +
    // 4 = 40.
    le32(36 + 4);
    w += "WAVEfmt ";
    le32(16);
    // PCM format, then one channel.
    le16(1);
    le16(1);
    le32(11025);
    // Byte rate is 11025 samples × 1 channel × 1 byte.
    le32(11025);
    le16(1);
    le16(8);
    w += "data";
    le32(4);
    // 0x80 is the silent midpoint of unsigned 8-bit samples.
    w += std::string(4, '\x80');
    return w;
  }

  std::string dir_, old_dir_;
  std::shared_ptr<std::vector<std::string>> media_log_;
  std::shared_ptr<std::vector<uint32_t>> midi_log_;
  int midi_answer_ = platform::kMidiOk;
};

TEST_F(MediaCommandsTest, ExecutaModesByAmpersandsAndLeConsole) {
  ASSERT_TRUE(run({"le console a"}));
  EXPECT_EQ(var('A'), "");                            // before any captured run
  ASSERT_TRUE(run({"executa \"printf oi\" & & &"}));  // blanks between: still three
  wait_for_captured();
  ASSERT_TRUE(run({"le console a", "le console b"}));
  EXPECT_EQ(var('A'), "oi\r\n\r\n");
  EXPECT_EQ(var('B'), "");                              // read once only
  ASSERT_TRUE(run({"executa \"printf outro\" &&&&"}));  // four: shown, nothing captured anew
  EXPECT_TRUE(run({"le console a"}));
  EXPECT_EQ(var('A'), "");
}

// Each case must fail: a program that cannot start, a trailing word in place of ampersands, and no
// program at all.
TEST_F(MediaCommandsTest, ExecutaFailures) {
  EXPECT_FALSE(run({"executa \"programa-que-nao-existe\" &&"}));
  EXPECT_FALSE(run({"executa \"printf x\" depois"}));
  EXPECT_FALSE(run({"executa"}));
  EXPECT_TRUE(run({"executa \"printf x\" &&"}));
}

// Asked right after the start, as scripts do, the program is already there.
TEST_F(MediaCommandsTest, ExisteProgTrimsAndIgnoresExe) {
  // The upper-case name with ".exe" and a trailing blank still finds the running "sleep", and a
  // name taken from a variable works too.
  ASSERT_TRUE(run({"executa \"sleep 30\" &&", "existeprog \"SLEEP.exe \" a",
                   "existeprog \"programa-ausente\" b", "seja $n \"sleep\"", "existeprog $n c"}));
  EXPECT_EQ(var('A'), "1");
  EXPECT_EQ(var('B'), "0");
  EXPECT_EQ(var('C'), "1");
  // The sleep would last 30 seconds, so it is killed and reaped here.
  ASSERT_EQ(rt.automation.started.size(), 1u);
  rt.automation.started.front().child.kill();
  rt.automation.started.front().child.reap();
  EXPECT_FALSE(run({"existeprog \"x\""}));  // no variable
}

// CMD takes one quoted line: assignments, comments and an empty line pass, while FIM, a loop, an
// unknown command and an extra argument fail.
TEST_F(MediaCommandsTest, CmdRunsOneRestrictedLine) {
  EXPECT_TRUE(run({"cmd \"seja a 5\""}));
  EXPECT_EQ(var('A'), "5");
  EXPECT_TRUE(run({"cmd \"* so um comentario\"", "cmd \"\""}));
  EXPECT_FALSE(run({"cmd \"FIM\""}));
  EXPECT_FALSE(run({"cmd \"repete r 2\""}));
  EXPECT_FALSE(run({"cmd \"seja a 1\" a"}));
  EXPECT_FALSE(run({"cmd \"comandoinexistente\""}));
}

TEST_F(MediaCommandsTest, MciAndToca) {
  write_file("musica.mp3", "");
  // The doubled quotes put literal quotes into the MCI string. An alias that is not open reports
  // "", and the open reports "1".
  ASSERT_TRUE(run({"mci r \"status musica mode\"", "mci s \"open \"\"mpegvideo!musica.mp3\"\" alias musica\"",
                   "mci t \"status musica length\""}));
  EXPECT_EQ(var('R'), "");
  EXPECT_EQ(var('S'), "1");
  EXPECT_EQ(var('T'), "10000");
  EXPECT_FALSE(run({"mci r"}));
  EXPECT_FALSE(run({"mci r \"close musica\" mais"}));

  write_file("com branco.wav", "");
  media_log_->clear();
  EXPECT_TRUE(run({"toca \"com branco.wav\" &"}));  // unquoted by play: nothing found
  EXPECT_TRUE(media_log_->empty());
  // The ampersand works without a blank before it, and the first recorded request opens the file.
  EXPECT_TRUE(run({"toca \"musica.mp3\"&"}));
  ASSERT_FALSE(media_log_->empty());
  EXPECT_EQ(media_log_->front(), "open musica.mp3");
  EXPECT_FALSE(run({"toca \"musica.mp3\" demais"}));
}

TEST_F(MediaCommandsTest, MensagemUpperCasesAndAddsTheExtensionOnce) {
  write_file("aviso.wav", tiny_wav());
  // "aviso" gets ".WAV" and "Aviso.wav" keeps its one extension, both upper-cased. "nenhum" plays
  // nothing, yet the run succeeds.
  ASSERT_TRUE(run({"mensagem \"aviso\"", "mensagem \"Aviso.wav\"", "mensagem \"nenhum\""}));
  std::vector<std::string> played;
  for (const std::string& line : rt.transcript.lines)
    if (line.rfind("play ", 0) == 0) played.push_back(line);
  EXPECT_EQ(played, (std::vector<std::string>{"play AVISO.WAV", "play AVISO.WAV"}));
  EXPECT_FALSE(run({"mensagem"}));
}

TEST_F(MediaCommandsTest, HandleIsTheWindowsNumber) {
  ASSERT_TRUE(run({"handle h"}));
  EXPECT_EQ(var('H'), "0");  // headless: no native window
  EXPECT_FALSE(run({"handle"}));
}

TEST_F(MediaCommandsTest, MidiCommands) {
  EXPECT_FALSE(run({"midi nl 1 60 100"}));  // not open
  EXPECT_FALSE(run({"midi termina"}));
  ASSERT_TRUE(run({"midi inicia"}));
  EXPECT_FALSE(run({"midi inicia"}));  // already open
  ASSERT_TRUE(run({"midi NL 1 60 100", "midi nd16 127", "midi tt 10 0", "seja $c 2", "midi nl $c 61 1"}));
  // "midi NL 1 60 100" packs status 0x90 (note on, channel 1), note 60 = 0x3C and velocity 100 =
  // 0x64 from the low byte up, giving 0x643C90. "tt 10 0" gives program change 0xC9 with program
  // 0.
  EXPECT_EQ(*midi_log_, (std::vector<uint32_t>{0xFF, 0x3F, 0x643C90, 0x007F9F, 0x00C9, 0x013D91}));
  // Channels outside 1–16, values over 127 or negative, missing or extra arguments, words as
  // numbers and unknown subcommands are all refused.
  const char* failing[] = {"midi nl 17 60 100", "midi nl 0 60 100", "midi nl 1 128 0", "midi nl 1 60 -1",
                           "midi nl 1 60",      "midi nl 1 60 1 2", "midi nd 1 60 5",  "midi tt 1 x",
                           "midi nl um 60 100", "midi xx 1 2 3",    "midi n",          "midi",
                           "midi tt 1 200"};
  for (const char* line : failing) {
    // Cleared per line, so an empty log shows that a refused line sends no message at all.
    midi_log_->clear();
    EXPECT_FALSE(run({line})) << line;
    EXPECT_TRUE(midi_log_->empty()) << line;
  }
  midi_log_->clear();
  ASSERT_TRUE(run({"midi pane"}));
  // 2048 = 16 channels × 128 notes: first note 0 on channel 1 with velocity 0, last note 127 on
  // channel 16.
  ASSERT_EQ(midi_log_->size(), 2048u);
  EXPECT_EQ(midi_log_->at(0), 0x90u);
  EXPECT_EQ(midi_log_->at(2047), 0x7F9Fu);
  ASSERT_TRUE(run({"midi termina"}));
  // After termina the output is closed again, so pane fails.
  EXPECT_FALSE(run({"midi pane"}));
}

TEST_F(MediaCommandsTest, RefusedProgramChangeIsReportedAndSucceeds) {
  midi_answer_ = platform::kMidiError;
  ASSERT_TRUE(run({"midi inicia", "midi tt 1 5"}));
  bool reported = false;
  // The report is searched for on every row of the 80 × 25 console.
  for (int row = 1; row <= 25; ++row) {
    std::string text;
    for (int col = 1; col <= 80; ++col) text += static_cast<char>(console_char_at(rt, col, row));
    reported = reported || text.find("erro em ProgramChange") != std::string::npos;
  }
  EXPECT_TRUE(reported);
}

TEST_F(MediaCommandsTest, ImagemShowsRemovesAndTolerates) {
  // A missing picture fails, but the ampersand tolerates it. A lone X or a word as X fails even
  // with the ampersand.
  EXPECT_FALSE(run({"imagem \"nenhuma.bmp\""}));
  EXPECT_TRUE(run({"imagem \"nenhuma.bmp\" &"}));
  EXPECT_TRUE(run({"imagem \"nenhuma.jpg\" 10 20 &"}));
  EXPECT_FALSE(rt.bitmap.loaded);
  EXPECT_FALSE(run({"imagem \"nenhuma.bmp\" 10 &"}));  // X without Y
  EXPECT_FALSE(run({"imagem \"nenhuma.bmp\" dez 20 &"}));
  write_file("ruim.jpg", "not a jpeg");
  EXPECT_FALSE(run({"imagem \"ruim.jpg\""}));
  EXPECT_TRUE(run({"imagem \"ruim.jpg\" &"}));
  // This part runs only where ffmpeg can make a 20 × 10 picture. "imagem" with no argument then
  // removes the shown picture.
  if (std::system("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=20x10 -frames:v 1 foto.jpeg") == 0) {
    ASSERT_TRUE(run({"imagem \"foto.jpeg\" 3 4"}));
    EXPECT_TRUE(rt.bitmap.loaded);
    EXPECT_EQ(rt.bitmap.picture.width, 20);
    EXPECT_EQ(rt.bitmap.x, 3);
    ASSERT_TRUE(run({"imagem"}));
    EXPECT_FALSE(rt.bitmap.loaded);
  }
  // Only what the test made: no temporary picture left behind.
  for (const platform::DirEntry& e : platform::list_directory(dir_))
    EXPECT_TRUE(e.name == "ruim.jpg" || e.name == "foto.jpeg") << e.name;
}

}  // namespace
}  // namespace cantoria::testing
