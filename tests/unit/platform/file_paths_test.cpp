// The Windows-path layer: separators, drive folders, case-insensitive
// resolution, Windows-1252 names and search patterns.
#include "platform/file_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/filesystem.h"
#include "text/literal.h"

namespace cantoria {
namespace {

namespace fs = std::filesystem;

// Script names are written "..."_cp (Windows-1252); u8"" literals give the UTF-8 form.
std::string utf8(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

class FilePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cantoria_paths_XXXXXX";
    root = ::mkdtemp(tmpl);
    // The folder of the Vidaria-light layout, written as a Linux user might.
    fs::create_directories(root + "/Vidaria-Light/Temp");
    fs::create_directories(root + "/Vidaria-Light/sons");
    fs::create_directories(root + "/Downloads");
    std::ofstream(root + "/Vidaria-Light/Temp/VDRS.tmp") << "x";
    std::ofstream(root + "/Vidaria-Light/sons/Hotkey.WAV") << "x";
    std::ofstream(root + utf8(u8"/Downloads/Canção.mp4")) << "x";
  }
  void TearDown() override { fs::remove_all(root); }

  static std::string drive(void* context, char letter) {
    auto* self = static_cast<FilePaths*>(context);
    return letter == 'c' || letter == 'C' ? self->root : std::string();
  }
  std::string native(std::string_view path) { return to_native_path(path, &FilePaths::drive, this); }

  std::string root;
};

TEST_F(FilePaths, MapsDrivesSeparatorsAndCase) {
  struct Case {
    std::string windows, expected;  // expected relative to root
  } cases[] = {
      {"c:\\vidaria-light\\temp\\vdrs.tmp", "/Vidaria-Light/Temp/VDRS.tmp"},
      {"C:\\VIDARIA-LIGHT\\SONS\\hotkey.wav", "/Vidaria-Light/sons/Hotkey.WAV"},
      {"c:/vidaria-light/sons/hotkey.wav", "/Vidaria-Light/sons/Hotkey.WAV"},
      {"c:\\downloads\\CANÇÃO.MP4"_cp, utf8(u8"/Downloads/Canção.mp4")},      // accented letters fold too
      {"c:\\vidaria-light\\temp\\novo.txt", "/Vidaria-Light/Temp/novo.txt"},  // new file: as written
      {"c:\\novo\\Pasta\\X.txt", "/novo/Pasta/X.txt"},  // below a missing folder: as written
      {"c:\\\\vidaria-light\\.\\temp\\", "/Vidaria-Light/Temp"},
      {"c:", ""},
      {"c:vidaria-light", "/Vidaria-Light"},
  };
  for (const auto& c : cases) EXPECT_EQ(native(c.windows), root + c.expected) << c.windows;
}

TEST_F(FilePaths, ResolvesRelativeNamesAndParentFolders) {
  const std::string cwd = fs::current_path();
  fs::current_path(root + "/Vidaria-Light/Temp");
  EXPECT_EQ(native("..\\SONS\\HOTKEY.WAV"), "../sons/Hotkey.WAV");
  EXPECT_EQ(native("vdrs.TMP"), "VDRS.tmp");
  EXPECT_EQ(native("..\\..\\downloads\\canção.mp4"_cp), utf8(u8"../../Downloads/Canção.mp4"));
  fs::current_path(cwd);
}

TEST_F(FilePaths, HandlesDegenerateNames) {
  EXPECT_EQ(native(""), "");
  EXPECT_EQ(native("\\"), "/");
  EXPECT_EQ(native("\\tmp"), "/tmp");
  const std::string long_name(4096, 'a');
  EXPECT_EQ(native("c:\\" + long_name), root + "/" + long_name);
  EXPECT_EQ(native("c:\\" + long_name + "\\" + long_name).size(), root.size() + 2 * 4097);
}

TEST_F(FilePaths, DriveWithoutAFolderIsTheHomeFolder) {
  EXPECT_EQ(to_native_path("d:\\dados"), platform::home_folder() + "/dados");
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home);
  EXPECT_EQ(platform::home_folder(), home);
}

TEST(FileNames, ConvertBetweenWindows1252AndUtf8) {
  EXPECT_EQ(script_name_to_native("ação\\x.txt"_cp), utf8(u8"ação/x.txt"));
  EXPECT_EQ(native_name_to_script(utf8(u8"ação")), "ação"_cp);
  // A name that is not UTF-8 keeps its bytes rather than losing them.
  EXPECT_EQ(native_name_to_script("a\xE7\xE3o"), "a\xE7\xE3o");
  // "~" at the start of a folder Sonara.ini gives is the home folder.
  EXPECT_EQ(script_name_to_native("~\\disco_c"), platform::home_folder() + "/disco_c");
  EXPECT_EQ(script_name_to_native("~"), platform::home_folder());
  EXPECT_EQ(script_name_to_native("x~\\y"), "x~/y");
}

TEST(NamePattern, MatchesStarAndQuestionMarkWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.mp4", "video.MP4", true},
      {"*.mp4", "video.mp3", false},
      {"*.*", "LEIAME", true},
      {"*", "", true},
      {"?", "", false},
      {"a?c", "ABC", true},
      {"a?c", "ac", false},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b", "xxaxxbxx", false},
      {"ÇÃO*"_cp, "ção.txt"_cp, true},
      {"*.tmp", "vdrs.tmp.bak", false},
      {"vdrs*", "vdrs", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(match_name_pattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  // Many stars against a long name that almost matches must stay fast.
  EXPECT_FALSE(match_name_pattern("*a*a*a*a*a*a*a*b", std::string(5000, 'a')));
}

}  // namespace
}  // namespace cantoria
