// Sonara.ini: the INI rules, where the file is found, the "@" shorthands,
// the legacy fallback, numbers, the speed keys and re-reading on change.
#include "config/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/script_files.h"
#include "text/literal.h"

namespace cantoria {
namespace {

namespace fs = std::filesystem;

TEST(IniParse, FollowsThePrivateProfileRules) {
  const IniData ini = parse_ini(
      "; comentário\r\n"
      "chave_solta=fora de seção\r\n"
      "[Tradutor]\r\n"
      "  Velocidade  =  4  \r\n"
      "velocidade=5\r\n"  // the first occurrence wins
      "DirLetras=c:\\som\\letras ; not a comment\n"
      "Vazio=\n"
      "sem igual\n"
      "=sem chave\n"
      "Aspas=\"  com brancos  \"\n"
      "[SERVFALA\n"  // a missing "]" takes the rest of the line
      "VOZ=2\n"
      "[tradutor]\n"  // the same section again, by another spelling
      "SAPI=Sim\n"
      "Velocidade=1\n"_cp);
  struct Case {
    const char* section;
    const char* key;
    bool present;
    const char* value;
  } cases[] = {
      {"TRADUTOR", "VELOCIDADE", true, "4"},
      {"tradutor", "velocidade", true, "4"},
      {"TRADUTOR", "DIRLETRAS", true, "c:\\som\\letras ; not a comment"},
      {"TRADUTOR", "VAZIO", true, ""},
      {"TRADUTOR", "ASPAS", true, "  com brancos  "},
      {"TRADUTOR", "SEM IGUAL", false, ""},
      {"TRADUTOR", "SAPI", true, "Sim"},
      {"SERVFALA", "VOZ", true, "2"},
      {"", "CHAVE_SOLTA", false, ""},
      {"BRISATTS", "DIR", false, ""},
  };
  for (const auto& c : cases) {
    std::string value = "unchanged";
    EXPECT_EQ(ini_lookup(ini, c.section, c.key, value), c.present) << c.section << "/" << c.key;
    if (c.present) {
      EXPECT_EQ(value, c.value) << c.key;
    }
  }
}

TEST(IniParse, SurvivesJunkAndConvertsUtf8) {
  std::string junk;
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 131) % 256);
  junk += "\n[A]\nK=" + std::string(100000, 'v') + "\n[";
  std::string value;
  const IniData ini = parse_ini(junk);
  ASSERT_TRUE(ini_lookup(ini, "A", "K", value));
  EXPECT_EQ(value.size(), 100000u);
  // A file saved in UTF-8 (with or without a byte-order mark) reads as Windows-1252.
  // utf8-literal: the file as an editor saves it in UTF-8.
  const IniData utf8 = parse_ini("\xEF\xBB\xBF[Seção]\nPasta=Canção\n");
  ASSERT_TRUE(ini_lookup(utf8, "SEÇÃO"_cp, "PASTA", value));
  EXPECT_EQ(value, "Canção"_cp);
}

TEST(ConfigNumber, ParsesDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"42", true, 42},
      {"  -7", true, -7},
      {"+3", true, 3},
      {"$1F", true, 31},
      {"0x10", true, 16},
      {"0XfF", true, 255},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"12a", false, 0},
      {"0x", false, 0},
      {"- 5", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    int value = 12345;
    EXPECT_EQ(parse_config_number(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// A user folder and a program folder with its shipped Sonara.ini, in a
// private temporary tree; the environment points the lookup there.
class ConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cantoria_config_XXXXXX";
    root = ::mkdtemp(tmpl);
    user_dir = root + "/config/Sonara";
    program_dir = root + "/programa";
    fs::create_directories(user_dir);
    fs::create_directories(program_dir);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_xdg = old, had_xdg = true;
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    config.program_dir = program_dir;
  }
  void TearDown() override {
    if (had_xdg)
      ::setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root);
  }
  void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  void user_ini(const std::string& text) { write(user_dir + "/Sonara.ini", text); }
  void system_ini(const std::string& text) { write(program_dir + "/Sonara.ini", text); }
  std::string value(const char* section, const char* key) { return read_config_value(config, section, key); }

  ConfigState config;
  std::string root, user_dir, program_dir, saved_xdg;
  bool had_xdg = false;
};

TEST_F(ConfigFiles, FindsTheUserFileThenTheShippedOne) {
  EXPECT_EQ(find_config_dir(config), user_dir);  // no file anywhere: the user's folder all the same
  system_ini("[A]\nK=sistema\n");
  EXPECT_EQ(find_config_dir(config), program_dir);
  EXPECT_EQ(value("A", "K"), "sistema");
  user_ini("[A]\nK=usuario\n");
  EXPECT_EQ(find_config_dir(config), user_dir);
  EXPECT_EQ(value("A", "K"), "usuario");
  config.file_override = root + "/outro.ini";
  write(config.file_override, "[A]\nK=outro\n");
  EXPECT_EQ(find_config_dir(config), root);
  EXPECT_EQ(value("A", "K"), "outro");
}

// The portable folder says so in the file beside the program, and keeps
// its settings there even when the user has a file of an installed copy.
TEST_F(ConfigFiles, PortableCopyKeepsItsSettingsBesideTheProgram) {
  user_ini("[A]\nK=usuario\n");
  struct Case {
    const char* portable;
    bool beside_program;
  } cases[] = {{"Sim", true}, {"s", true}, {"Nao", false}, {"", false}};
  for (const auto& c : cases) {
    system_ini(std::string("[SONARA]\nPORTATIL=") + c.portable + "\n[A]\nK=programa\n");
    EXPECT_EQ(find_config_dir(config), c.beside_program ? program_dir : user_dir) << c.portable;
    EXPECT_EQ(value("A", "K"), c.beside_program ? "programa" : "usuario") << c.portable;
  }
}

// UNIDADE moves the drives scripts name, never the program's own folder:
// on Windows that folder has a drive letter too, and the voices Sonara.ini
// points at with "@\" live there.
TEST_F(ConfigFiles, DriveFolderLeavesTheProgramsOwnFolderAlone) {
  config.program_dir = "C:/Programas/Cantoria";
  config.file_override = root + "/unidade.ini";
  write(config.file_override, "[CANTORIA]\nUNIDADE=" + root + "/disco\n[T]\nVOZ=@\\voz\\letras\n");
  fs::create_directories(root + "/disco");
  struct Case {
    std::string path;
    bool moved;
  } cases[] = {
      {"c:\\notas.txt", true},
      {"C:\\Programas\\CantoriaNova\\a.txt", true},  // a neighbour of the program's folder
      {"C:\\Programas\\Cantoria\\voz\\letras", false},
      {"c:/programas/cantoria", false},
      {value("T", "VOZ"), false},
  };
  for (const auto& c : cases) {
    const std::string native = to_native_path(config, c.path);
    if (c.moved) {
      EXPECT_TRUE(native.starts_with(root + "/disco/")) << c.path << " -> " << native;
    } else {
      EXPECT_EQ(native, to_native_path(c.path)) << c.path;
    }
  }
}

TEST_F(ConfigFiles, LegacyFallbackOnlyWhileTheFlagIsOn) {
  system_ini("[TRADUTOR]\nDIRLETRAS=/sistema/letras\nVAZIA=do sistema\n");
  user_ini("[TRADUTOR]\nVELOCIDADE=2\nVAZIA=\n");
  config.legacy_lookup = true;
  EXPECT_EQ(value("TRADUTOR", "DIRLETRAS"), "/sistema/letras");
  EXPECT_EQ(value("TRADUTOR", "VAZIA"), "do sistema");  // empty counts as missing
  config.legacy_lookup = false;
  EXPECT_EQ(value("TRADUTOR", "DIRLETRAS"), "");
  EXPECT_EQ(value("TRADUTOR", "VELOCIDADE"), "2");
}

TEST_F(ConfigFiles, ExpandsThePathShorthands) {
  user_ini(
      "[T]\nPROG=@\nAT=@x\nCFG=@@\\notas\nPGM=@\\som\nBOTH=@\\a;@@\\b\nMID=x@\\y\nTWO=@\\a@\\b\n"
      "LONG=" +
      std::string(300, 'z') + "\n");
  const std::string program = program_dir, config = user_dir;
  struct Case {
    const char* key;
    std::string expected;
  } cases[] = {
      {"PROG", program},
      {"AT", "@x"},
      {"CFG", config + "\\notas"},
      {"PGM", program + "\\som"},
      {"BOTH", program + "\\a;" + config + "\\b"},
      {"MID", "x" + program + "\\y"},
      {"TWO", program + "\\a" + program + "\\b"},
      {"LONG", std::string(255, 'z')},  // values are cut at 255 characters
  };
  for (const auto& c : cases) EXPECT_EQ(value("T", c.key), c.expected) << c.key;
}

TEST_F(ConfigFiles, ProgramRootComesFromPgmsonaraWithoutLoopingOnItself) {
  struct Case {
    const char* pgmsonara;
    std::string expected;  // what "@\som" gives
  } cases[] = {
      {"D:\\falaro", "D:\\falaro\\som"},
      {"", program_dir + "\\som"},
      {"@", program_dir + "\\som"},
      {"@\\raiz", program_dir + "\\som"},                     // begins with "@"
      {"c:\\p\\@\\q", "c:\\p\\" + program_dir + "\\q\\som"},  // "@\" inside: the program folder
      {"c:\\@@\\x", "c:\\" + user_dir + "\\x\\som"},
  };
  for (const auto& c : cases) {
    user_ini(std::string("[SONARA]\nPGMSONARA=") + c.pgmsonara + "\n[T]\nK=@\\som\n");
    EXPECT_EQ(value("T", "K"), c.expected) << c.pgmsonara;
  }
}

// The reduced build reads the shipped file alone: never the user's, no
// fallback, SONARA for an unnamed section, and "@" at the start standing for
// the program root like "@\".
TEST_F(ConfigFiles, ReducedBuildReadsTheSystemFileAlone) {
  config.variant = kReducedBuild;
  system_ini(
      "[SONARA]\nK=sem seção\n[T]\nK=sistema\nSO=do sistema\nPROG=@\nAT=@x\nPGM=@\\som\nMID=x@\\y\n"_cp);
  user_ini("[T]\nK=usuario\nSO=\n");
  EXPECT_EQ(find_config_dir(config), program_dir);
  struct Case {
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"T", "K", "sistema"},
      {"T", "SO", "do sistema"},
      {"", "K", "sem seção"_cp},
      {"T", "PROG", program_dir},
      {"T", "AT", program_dir + "x"},
      {"T", "PGM", program_dir + "\\som"},
      {"T", "MID", "x" + program_dir + "\\y"},
  };
  for (const auto& c : cases) EXPECT_EQ(value(c.section, c.key), c.expected) << c.section << "/" << c.key;

  // --config still names the file, and a key missing there is not looked
  // up in the shipped one.
  config.file_override = root + "/outro.ini";
  write(config.file_override, "[T]\nK=outro\n");
  config.legacy_lookup = true;
  EXPECT_EQ(value("T", "K"), "outro");
  EXPECT_EQ(value("T", "SO"), "");

  // The full build reads the user's file and leaves "@x" alone.
  config = ConfigState{};
  config.program_dir = program_dir;
  EXPECT_EQ(value("T", "K"), "usuario");
  EXPECT_EQ(value("T", "AT"), "@x");  // from the shipped file, by the fallback
  EXPECT_EQ(value("", "K"), "");
}

TEST_F(ConfigFiles, ReadsTheFileAgainOnlyWhenItChanges) {
  user_ini("[A]\nK=1\n");
  EXPECT_EQ(value("A", "K"), "1");
  const int reads = config.file_reads;
  for (int i = 0; i < 100; ++i) value("A", "K");
  EXPECT_EQ(config.file_reads, reads);
  user_ini("[A]\nK=22\n");
  EXPECT_EQ(value("A", "K"), "22");
  fs::remove(user_dir + "/Sonara.ini");
  EXPECT_EQ(value("A", "K"), "");
}

TEST_F(ConfigFiles, SpeedSettingsWithTheirDefaults) {
  user_ini(
      "[SINTETIZADOR]\nCORTEFON2=40\nSOBRAFON2=abc\nINTERPAL2=300\nCORTAFALA2=Sim\nRAPIDINHO2=nao\n"
      "PAUSAPONTO2=xx\nPAUSAVIRG2=90\nCORTEFON3=7\n");
  read_speed_settings(config, 2);
  const SpeedSettings& s = config.speed;
  EXPECT_EQ(s.speed, 2);
  EXPECT_EQ(s.unit_cut, 40);
  EXPECT_EQ(s.unit_min_kept, 0);
  EXPECT_EQ(s.word_gap, 300);
  EXPECT_TRUE(s.cut_speech);
  EXPECT_FALSE(s.fast_sound);
  EXPECT_EQ(s.pause_full_stop, 250);
  EXPECT_EQ(s.pause_comma, 90);
  EXPECT_EQ(s.pause_colon, 200);
  read_speed_settings(config, 3);
  EXPECT_EQ(config.speed.unit_cut, 7);
  EXPECT_EQ(config.speed.word_gap, 0);
}

TEST_F(ConfigFiles, RawReadsSkipShorthandsAndCutAtEighty) {
  system_ini("[VIDEO]\nFONTE=Sistema\n");
  user_ini("[VIDEO]\nTABCORES=@\\x" + std::string(100, '1') + "\n");
  EXPECT_EQ(read_config_raw(config, "VIDEO", "TABCORES"), "@\\x" + std::string(77, '1'));
  EXPECT_EQ(read_config_raw(config, "VIDEO", "FONTE"), "");  // no legacy fallback
  std::string out;
  EXPECT_FALSE(read_registry_string(config, "HKCU\\Software\\x", out));
}

}  // namespace
}  // namespace cantoria
