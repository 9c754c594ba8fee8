// F12 in the line input opens the word under the cursor through the
// program-execution layer: the browser of the settings for web addresses,
// the program set for a document's extension, else the desktop's opener.
// Stand-in programs (a browser, an editor and the opener, first on the
// search path) write down how they were called.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter_fixture.h"
#include "platform/filesystem.h"
#include "text/literal.h"

namespace cantoria {
namespace {

class OpenAddress : public testing::InterpreterTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantoria_open_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_dir_ = platform::current_directory();
    ASSERT_TRUE(platform::change_directory(dir_));
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ + "/bin:" + old_path_).c_str(), 1);
    std::filesystem::create_directories(dir_ + "/bin");
    // Each stand-in writes its name and its arguments, one a line.
    for (const char* name : {"bin/xdg-open", "navegador", "editor"})
      stand_in(name, "{ basename \"$0\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" + dir_ + "/aberto\"");
    std::ofstream(dir_ + "/carta.odt") << "texto";
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    platform::change_directory(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  void stand_in(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
  }

  // Types the text into LE, presses F12 on it and ends the line; then
  // waits for every program that started to end. What the stand-in wrote,
  // or "" when none ran.
  std::string open_typed(const std::string& text, const std::string& ini) {
    std::filesystem::remove(dir_ + "/aberto");
    start(text + "{F12}{Enter}", ini);
    EXPECT_TRUE(run({"le t"})) << text;
    for (StartedProgram& p : rt.automation.started) p.child.reap();
    std::ifstream in(dir_ + "/aberto");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  bool said_line(const std::string& line) {
    for (const std::string& s : said())
      if (s == line) return true;
    return false;
  }

  std::string dir_, old_dir_, old_path_;
};

TEST_F(OpenAddress, F12StartsTheProgramTheSettingsChoose) {
  struct Case {
    const char* typed;
    std::string ini;
    std::string opened;  // the stand-in's name and arguments
  };
  const std::string browser = "[SONARA]\nPROG.HTM=" + dir_ + "/navegador\n";
  const Case cases[] = {
      {"www.exemplo.com.br", browser, "navegador\nwww.exemplo.com.br\n"},
      {"veja https://exemplo.com.br/a?b=1 agora{Ctrl+Left}{Left}", browser,
       "navegador\nhttps://exemplo.com.br/a?b=1\n"},
      // No browser set: the desktop's opener, with a scheme it understands.
      {"www.exemplo.com.br", "", "xdg-open\nhttp://www.exemplo.com.br\n"},
      {"http://exemplo.com.br", "", "xdg-open\nhttp://exemplo.com.br\n"},
      // A document goes to the program set for its extension, else to the
      // desktop's choice.
      {"carta.odt", "[SONARA]\nPROG.ODT=" + dir_ + "/editor\n", "editor\ncarta.odt\n"},
      {"carta.odt", "", "xdg-open\ncarta.odt\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_typed(c.typed, c.ini), c.opened) << c.typed << " / " << c.ini;
    EXPECT_FALSE(said_line(std::string("Não foi possível abrir "_cp) + "www.exemplo.com.br")) << c.typed;
  }
}

TEST_F(OpenAddress, WhatCannotBeStartedIsSpoken) {
  struct Case {
    const char* typed;
    std::string ini;
  };
  const Case cases[] = {
      {"www.exemplo.com.br", "[SONARA]\nPROG.HTM=" + dir_ + "/sem_navegador\n"},
      {"carta.odt", "[SONARA]\nPROG.ODT=/nenhures/editor\n"},
      {"sumiu.pdf", ""},  // neither a program for it nor the file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_typed(c.typed, c.ini), "") << c.typed;
    EXPECT_TRUE(said_line(std::string("Não foi possível abrir "_cp) + c.typed)) << c.typed;
  }
  // The same key again in the same folder: the next opening works.
  EXPECT_EQ(open_typed("www.exemplo.com.br", ""), "xdg-open\nhttp://www.exemplo.com.br\n");
}

}  // namespace
}  // namespace cantoria
