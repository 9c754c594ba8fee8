// File slots and the file and folder commands, in a private folder that the
// "c:" drive is mapped to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/file_slots.h"
#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter_fixture.h"
#include "text/literal.h"

namespace cantoria {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ::testing::Contains;

// Gives each case a fresh temporary folder that is both the process's working directory and the
// UNIDADE setting passed to start, then restores the old working directory and deletes the folder
// afterwards.
class FileCommands : public testing::InterpreterTest {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the template must be a writable array; root then
    // holds the created path.
    char tmpl[] = "/tmp/cantoria_files_XXXXXX";
    root = ::mkdtemp(tmpl);
    saved_cwd = fs::current_path();
    // Relative names such as "sem_fim.txt" resolve inside the temporary folder because of this
    // change of directory.
    fs::current_path(root);
    start({}, "[CANTORIA]\nUNIDADE=" + root + "\n");
  }
  void TearDown() override {
    // The interpreter is reset before the folder is deleted, so no slot still holds a file inside
    // it.
    reset_interpreter(rt);  // closes the files the case left open
    fs::current_path(saved_cwd);
    fs::remove_all(root);
  }
  // Each run is a new program: nothing is left of the one before.
  bool run(std::initializer_list<std::string> lines) {
    reset_interpreter(rt);
    return InterpreterTest::run(lines);
  }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode writes "\r\n" and "\x1A" to disk exactly as given.
    std::ofstream(root + "/" + name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts the entries of /proc/self/fd, which are the descriptors open in this process; the
  // iterator's own descriptor is counted each time, so it cancels out when two counts are
  // compared.
  static int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  }

  std::string root;
  fs::path saved_cwd;
};

TEST_F(FileCommands, LinesReadWithEitherLineEndUntilControlZ) {
  // The Ctrl-Z byte ends the text, so "depois" is never returned, and the "\r" just before it is
  // dropped from "feito".
  write("texto.txt",
        "um\r\ndois\nfeito\r\x1A"
        "depois\r\n");
  std::string line;
  // The upper-case drive path still finds texto.txt, so lookups ignore case.
  ASSERT_TRUE(file_slot_open_file(rt, 3, "c:\\TEXTO.TXT", false));
  const char* expected[] = {"um", "dois", "feito"};
  for (const char* text : expected) {
    ASSERT_TRUE(file_slot_read_line(rt, 3, line) == SlotLine::read);
    EXPECT_EQ(line, text);
    EXPECT_EQ(rt.interp.check_status, 0);
  }
  for (int again = 0; again < 2; ++again) {  // at the end it stays at the end
    line = "x";
    // Past the end, a read still reports SlotLine::read but empties the line and sets check_status
    // to 1; line is set to "x" first to prove it gets cleared.
    ASSERT_TRUE(file_slot_read_line(rt, 3, line) == SlotLine::read);
    EXPECT_EQ(line, "");
    EXPECT_EQ(rt.interp.check_status, 1);
  }
  // A last line without a line end is still a line.
  write("sem_fim.txt", "a\nb");
  // Slot 3 already holds texto.txt; opening again replaces that file.
  ASSERT_TRUE(file_slot_open_file(rt, 3, "sem_fim.txt", false));
  EXPECT_TRUE(file_slot_read_line(rt, 3, line) == SlotLine::read && line == "a");
  EXPECT_TRUE(file_slot_read_line(rt, 3, line) == SlotLine::read && line == "b" && rt.interp.check_status == 0);
  EXPECT_TRUE(file_slot_read_line(rt, 3, line) == SlotLine::read && line.empty() && rt.interp.check_status == 1);
  // Slot 4 was never opened, so reading gives not_open and writing returns false.
  EXPECT_EQ(file_slot_read_line(rt, 4, line), SlotLine::not_open);
  EXPECT_FALSE(file_slot_write_line(rt, 4, "x", true));
}

TEST_F(FileCommands, ScriptWritesAppendsAndReadsBack) {
  EXPECT_TRUE(run({
      "remove \"saida.txt\" &", "abre #1 \"saida.txt\" &", "escreve #1 \"linha \" 1",
      "escreve #1 \"sem fim\" &", "fecha #1", "abre #2 \"saida.txt\" &", "escreve #2 \"!\"", "fecha #2",
      "abre #1 \"SAIDA.TXT\"", "le #1 a", "le #1 b", "checa c", "le #1 d", "checa e", "checa f", "fecha #1",
      "fecha #1",  // closing a closed slot succeeds
  }));
  // Every escreve ends the line with CR LF unless it ends in "&"; the second "abre ... &" added
  // "!" to the end of the file instead of replacing it.
  EXPECT_EQ(read("saida.txt"), "linha 1\r\nsem fim!\r\n");
  EXPECT_EQ(var('A'), "linha 1");
  EXPECT_EQ(var('B'), "sem fim!");
  // Two good reads leave the status at 0; D is read past the end, which makes E 1, and F shows
  // that checa leaves the status at 1.
  EXPECT_EQ(var('C'), "0");
  EXPECT_EQ(var('D'), "");
  EXPECT_EQ(var('E'), "1");
  EXPECT_EQ(var('F'), "1");
}

TEST_F(FileCommands, FechaWithTextAfterTheNumberFailsAndKeepsTheFileOpen) {
  // The run fails at "fecha #1 lixo", which leaves slot 1 still holding aberto.txt.
  EXPECT_FALSE(run({"abre #1 \"aberto.txt\" &", "fecha #1 lixo"}));
  EXPECT_TRUE(file_slot_open(rt, 1));
}

TEST_F(FileCommands, OpenErrorsNameTheFile) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"abre #1 \"falta.txt\"", "Erro na abertura do arquivo falta.txt"},
      {"abre #1 \"\"", "Erro na abertura do arquivo "},
      {"abre #10 \"x.txt\"", "Erro na abertura do arquivo "},
      {"abre #1 \"c:\\\"", "Erro na abertura do arquivo c:\\"},  // a folder is no text file
      {"fecha #x", "Erro no fechamento do arquivo"},
      {"remove \"falta.txt\"", "Erro no apagamento do arquivo falta.txt"},
      {"dir remove \"falta\"", "Erro no processamento do diretório falta"_cp},
      {"dir troca \"c:\\falta\"", "Erro no processamento do diretório c:\\falta"_cp},
  };
  // Each line runs as its own program, and clearing the transcript first keeps earlier messages
  // out of the Contains match.
  for (const auto& c : cases) {
    rt.transcript.lines.clear();
    EXPECT_FALSE(run({c.line})) << c.line;
    EXPECT_THAT(said(), Contains(c.message)) << c.line;
  }
}

TEST_F(FileCommands, ReopeningASlotClosesWhatItHeld) {
  write("a.txt", "a\n");
  ASSERT_TRUE(run({"abre #1 \"a.txt\""}));
  // The count is taken after slot 1 already holds a file, so twenty reopens can only leave it
  // unchanged if each one releases the descriptor it replaces.
  const int before = open_descriptors();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(file_slot_open_file(rt, 1, "a.txt", false));
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(FileCommands, RemoveRenameAndSize) {
  write("velho.txt", "12345");
  EXPECT_TRUE(
      run({"remove \"nada.txt\" &", "tamarq \"velho.txt\" a", "tamarq \"nada.txt\" b", "tamarq \"c:\\\" c"}));
  EXPECT_EQ(var('A'), "5");
  EXPECT_EQ(var('B'), "-1");
  EXPECT_EQ(var('C'), "-1");

  // "VELHO.txt" finds velho.txt because lookup ignores case.
  EXPECT_TRUE(run({"renomeia \"VELHO.txt\" \"novo.txt\" &"}));
  EXPECT_TRUE(fs::exists(root + "/novo.txt"));
  EXPECT_FALSE(fs::exists(root + "/velho.txt"));
  // With "&", a missing source is no failure; the next line shows that without "&" it is one.
  EXPECT_TRUE(run({"renomeia \"falta.txt\" \"x.txt\" &"}));
  EXPECT_FALSE(run({"renomeia \"falta.txt\" \"x.txt\""}));
  EXPECT_FALSE(run({"renomeia \"novo.txt\""}));
  // An existing file is never replaced by a rename; a change of case is a rename.
  write("outro.txt", "outro");
  EXPECT_FALSE(run({"renomeia \"novo.txt\" \"outro.txt\""}));
  EXPECT_EQ(read("outro.txt"), "outro");
  // Although lookups ignore case, a rename that changes only the case is allowed and takes effect
  // on disk.
  EXPECT_TRUE(run({"renomeia \"novo.txt\" \"Novo.TXT\""}));
  EXPECT_TRUE(fs::exists(root + "/Novo.TXT"));
  EXPECT_FALSE(fs::exists(root + "/novo.txt"));

  EXPECT_TRUE(run({"remove \"c:\\novo.txt\""}));
  EXPECT_FALSE(fs::exists(root + "/Novo.TXT"));
}

TEST_F(FileCommands, ReplicaCopiesAndProtectsData) {
  std::string data(70000, '\0');
  // Zero bytes are included and the pattern shifts every 256 bytes: i = 0 gives 0, and i = 256
  // gives 7936 + 1, which is 1 mod 256, so a copy that stopped at a zero byte or repeated a block
  // would not match.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 256);
  write("origem.bin", data);
  write("destino.bin", "velho conteúdo"_cp);
  EXPECT_TRUE(run({"replica \"origem.bin\" \"destino.bin\""}));
  EXPECT_EQ(read("destino.bin"), data);
  write("vazio.bin", "");
  EXPECT_TRUE(run({"replica \"vazio.bin\" \"copia.bin\""}));
  EXPECT_EQ(read("copia.bin"), "");

  // A copy onto itself leaves the file whole.
  EXPECT_TRUE(run({"replica \"origem.bin\" \"ORIGEM.BIN\""}));
  // "ORIGEM.BIN" names the same file as the source, and the data survives the copy.
  EXPECT_EQ(read("origem.bin"), data);

  // A missing source fails; with "&" it succeeds and the destination stays.
  write("guardado.txt", "guardado");
  EXPECT_FALSE(run({"replica \"falta.bin\" \"guardado.txt\""}));
  EXPECT_TRUE(run({"replica \"falta.bin\" \"guardado.txt\" &"}));
  EXPECT_EQ(read("guardado.txt"), "guardado");
  // The destination's folder does not exist, so this fails; with "&" it is tolerated.
  EXPECT_FALSE(run({"replica \"origem.bin\" \"c:\\sem\\pasta.bin\""}));
  EXPECT_TRUE(run({"replica \"origem.bin\" \"c:\\sem\\pasta.bin\" &"}));
  // An extra word after the two names fails even though both names are valid.
  EXPECT_FALSE(run({"replica \"origem.bin\" \"x.bin\" sobra"}));

  // A failed write and a failed read are reported with the file's name.
  rt.transcript.lines.clear();
  // /dev/full opens for writing, but each write fails with ENOSPC.
  EXPECT_FALSE(run({"replica \"origem.bin\" \"/dev/full\""}));
  EXPECT_EQ(said(), Lines{"Erro na escrita de arquivo /dev/full"});
  rt.transcript.lines.clear();
  EXPECT_TRUE(run({"replica \"origem.bin\" \"/dev/full\" &"}));
  rt.transcript.lines.clear();
  EXPECT_FALSE(run({"replica \"/proc/self/mem\" \"x.bin\""}));  // opens, cannot be read
  EXPECT_EQ(said(), Lines{"Erro no processamento de arquivo /proc/self/mem"});

  // A folder is no file to copy: the destination keeps its data, and
  // without "&" the command fails without a word.
  rt.transcript.lines.clear();
  EXPECT_FALSE(run({"replica \"c:\\\" \"guardado.txt\""}));
  EXPECT_TRUE(run({"replica \"c:\\\" \"guardado.txt\" &"}));
  EXPECT_EQ(read("guardado.txt"), "guardado");
  EXPECT_EQ(said(), Lines{});
}

TEST_F(FileCommands, WriteErrorsReachCheckStatus) {
  // The script still succeeds after the failed write; checa then reports the errno value.
  ASSERT_TRUE(run({"abre #1 \"/dev/full\" &", "escreve #1 \"perdido\"", "checa c", "fecha #1"}));
  EXPECT_EQ(var('C'), std::to_string(ENOSPC));
}

TEST_F(FileCommands, FoldersAndTheWorkingDirectory) {
  EXPECT_TRUE(run({"dir cria \"c:\\Vidaria-Light\"", "dir cria \"c:\\vidaria-light\" &",
                   "dir troca \"C:\\VIDARIA-LIGHT\"", "dir cria \"temp\"", "dir troca \"temp\"",
                   "busca a dir", "dir troca \"..\"", "busca b dir"}));
  // With no pattern, "busca a dir" stores the full working directory, spelled as the folder was
  // created ("Vidaria-Light"), not as typed in dir troca.
  EXPECT_EQ(var('A'), root + "/Vidaria-Light/temp");
  EXPECT_EQ(var('B'), root + "/Vidaria-Light");
  // The working directory belongs to the process and outlives the reset in run, so "temp" is
  // looked up inside Vidaria-Light.
  EXPECT_FALSE(run({"dir cria \"temp\""}));  // exists, without "&"
  EXPECT_TRUE(run({"dir remove \"temp\"", "dir troca \"..\""}));
  EXPECT_FALSE(fs::exists(root + "/Vidaria-Light/temp"));
  // apaga is not a dir subcommand, and an extra name after cria also fails.
  EXPECT_FALSE(run({"dir apaga \"x\""}));
  EXPECT_FALSE(run({"dir cria \"a\" \"b\""}));
}

TEST_F(FileCommands, BuscaWalksTheMatchingEntries) {
  for (const char* name : {"b.MP4", "a.mp4", "c.mp3", ".oculto.mp4"}) write(name, "x");
  fs::create_directories(root + "/pasta.mp4");
  fs::create_directories(root + "/Outra");
  // "*.mp4" matches a.mp4 and b.MP4 in name order, ignoring case in the extension; the hidden file
  // and the folder pasta.mp4 are skipped, and "PROXIMO" without the accent is accepted.
  EXPECT_TRUE(run({"busca a \"*.mp4\"", "busca b próximo"_cp, "busca c PROXIMO", "busca d próximo"_cp}));
  EXPECT_EQ(var('A'), "a.mp4");
  EXPECT_EQ(var('B'), "b.MP4");
  // Once the matches run out, every further próximo gives an empty value.
  EXPECT_EQ(var('C'), "");
  EXPECT_EQ(var('D'), "");

  // The "dir" form lists only folders, Outra and pasta.mp4, in name order.
  EXPECT_TRUE(run({"busca a dir \"c:\\*.*\"", "busca b próximo"_cp, "busca c próximo"_cp}));
  EXPECT_EQ(var('A'), "Outra");
  EXPECT_EQ(var('B'), "pasta.mp4");
  EXPECT_EQ(var('C'), "");

  // "busca f fim" ends the walk, so the next próximo is empty; a pattern that matches nothing
  // gives an empty value rather than a failure.
  EXPECT_TRUE(run({"busca a \"*.mp?\"", "busca f fim", "busca b próximo"_cp, "busca c \"*.wav\""}));
  EXPECT_EQ(var('A'), "a.mp4");
  EXPECT_EQ(var('B'), "");
  EXPECT_EQ(var('C'), "");
  // A missing pattern, an extra word after próximo, or a second pattern makes the command fail.
  EXPECT_FALSE(run({"busca a"}));
  EXPECT_FALSE(run({"busca a próximo demais"_cp}));
  EXPECT_FALSE(run({"busca a \"*.mp4\" \"x\""}));
}

}  // namespace
}  // namespace cantoria
