// The cantoria runner as users and the golden tests call it: its options,
// its own errors (exit status 2) and how it loads scripts and parameters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "text/encoding.h"
#include "text/literal.h"

namespace {

namespace fs = std::filesystem;
using namespace cantoria::literals;

struct RunResult {
  int status = -1;
  std::string err;
  std::string screen;
};

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("cantoria_runner_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& contents) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << contents;
    return p.string();
  }

  static std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  // Runs the runner with these arguments (already quoted where needed).
  RunResult run(const std::string& args) {
    const std::string err = (dir_ / "stderr").string();
    const std::string cmd = "cd " + quote(dir_.string()) + " && HOME=" + quote((dir_ / "home").string()) +
                            " XDG_CONFIG_HOME=" + quote((dir_ / "home").string()) + " " +
                            quote(CANTORIA_BINARY_DIR "/cantoria") + " " + args + " > /dev/null 2> " +
                            quote(err);
    RunResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = read(err);
    r.screen = read((dir_ / "screen").string());
    return r;
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(Runner, ItsOwnErrorsExitWithTwoAndSayWhy) {
  const std::string script = quote(file("ok.cnt", "termina mudo\n"));
  // Inputs that are no regular file: refused at once, never read for ever.
  ASSERT_EQ(::mkfifo((dir_ / "fila").c_str(), 0600), 0);
  struct Case {
    std::string args;
    std::string message_part;
  };
  const Case cases[] = {
      {"--bogus " + script, "opção desconhecida: --bogus"_cp},
      {"--headless", "falta o nome do script"},
      {"--headless --screen", "falta o valor de --screen"},
      {"--headless nao_existe.cnt", "não foi possível ler o script nao_existe.cnt"_cp},
      {"--keys a " + script, "só valem com --headless"_cp},
      {"--fast-clock " + script, "só valem com --headless"_cp},
      {"--headless --keys a --keys-file k " + script, "não os dois"_cp},
      {"--headless --keys-file nao_existe.keys " + script, "arquivo de teclas"},
      {"--headless --keys '{Nada}' " + script, "tecla desconhecida: {Nada}"},
      {"--headless --config nao_existe.ini " + script, "configuração não encontrado"_cp},
      {"--headless /dev/zero", "(não é um arquivo comum)"_cp},
      {"--headless fila", "não foi possível ler o script fila (não é um arquivo comum)"_cp},
      {"--headless --keys-file /dev/zero " + script, "(não é um arquivo comum)"_cp},
      {"--headless --keys-file fila " + script, "fila (não é um arquivo comum)"_cp},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    // Messages are Windows-1252 in the program and UTF-8 on the terminal.
    EXPECT_NE(r.err.find(cantoria::cp1252_to_utf8(c.message_part)), std::string::npos) << c.args;
  }
}

TEST_F(Runner, RefusesAScriptLongerThanTheStore) {
  std::string text;
  text.reserve(500001 * 2);
  for (int i = 0; i < 500001; ++i) text += "*\n";
  const RunResult r = run("--headless --fast-clock " + quote(file("longo.cnt", text)));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("mais de 500000 linhas"), std::string::npos) << r.err;
}

TEST_F(Runner, LoadsScriptsAndParametersInEitherEncoding) {
  // The script is Windows-1252 (not UTF-8), the parameters UTF-8, and one of
  // them looks like an option: after the script's name it is a parameter.
  const std::string script =
      file("cp.cnt", "escreve mudo \"p\xE3o\"\r\nseja $p params\nescreve mudo $p\ntermina mudo");
  const RunResult r =
      run("--headless --fast-clock --screen screen " + quote(script) + " a\xC3\xA7\xC3\xA3o --headless");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.screen.substr(0, r.screen.find("\n\n")), "p\xC3\xA3o\n2 a\xC3\xA7\xC3\xA3o --headless");
}

}  // namespace
