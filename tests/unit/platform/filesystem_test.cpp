// The file system service and the places the program finds itself in.
#include "platform/filesystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "environment_shim.h"
#include "platform/locations.h"

namespace cantoria::platform {
namespace {

namespace fs = std::filesystem;

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root = (fs::temp_directory_path() / ("cantoria_fs_" + std::to_string(stamp))).generic_string();
    fs::create_directories(root);
#else
    char tmpl[] = "/tmp/cantoria_fs_XXXXXX";
    root = ::mkdtemp(tmpl);
#endif
  }
  void TearDown() override {
    fs::current_path(start_dir);
    fs::remove_all(root);
  }
  std::string at(const std::string& name) const {
    return root + "/" + name;
  }

  std::string root;
  const fs::path start_dir = fs::current_path();
};

TEST_F(FileSystem, StatusAndListingFollowLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows, and Wine makes none";
#endif
  write(at("file.txt"), "12345");
  fs::create_directory(at("folder"));
  fs::create_symlink(at("file.txt"), at("to_file"));
  fs::create_symlink(at("folder"), at("to_folder"));
  fs::create_symlink(at("gone"), at("dangling"));
  struct Case {
    const char* name;
    FileKind kind;
    int64_t size;
    bool exists;  // the name is taken
  } cases[] = {
      {"file.txt", FileKind::file, 5, true},     {"folder", FileKind::directory, -1, true},
      {"to_file", FileKind::file, 5, true},      {"to_folder", FileKind::directory, -1, true},
      {"dangling", FileKind::missing, -1, true}, {"absent", FileKind::missing, -1, false},
  };
  std::vector<DirEntry> listed = list_directory(root);
  std::sort(listed.begin(), listed.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(listed.size(), 5u);  // no "." or ".."
  for (const Case& c : cases) {
    const std::string path = at(c.name);
    EXPECT_EQ(file_status(path).kind, c.kind) << c.name;
    EXPECT_EQ(file_status(path).size, c.size) << c.name;
    EXPECT_EQ(file_size(path), c.size) << c.name;
    EXPECT_EQ(is_file(path), c.kind == FileKind::file) << c.name;
    EXPECT_EQ(is_directory(path), c.kind == FileKind::directory) << c.name;
    EXPECT_EQ(path_exists(path), c.exists) << c.name;
    const auto entry =
        std::find_if(listed.begin(), listed.end(), [&](const DirEntry& e) { return e.name == c.name; });
    ASSERT_EQ(entry != listed.end(), c.exists) << c.name;
    if (entry != listed.end()) {
      EXPECT_EQ(entry->kind, c.kind) << c.name;
    }
  }
  EXPECT_TRUE(same_file(at("to_file"), at("file.txt")));
  EXPECT_FALSE(same_file(at("file.txt"), at("folder")));
  EXPECT_FALSE(same_file(at("absent"), at("absent")));
  EXPECT_TRUE(can_read(at("file.txt")));
  EXPECT_FALSE(can_read(at("absent")));
  EXPECT_TRUE(list_directory(at("absent")).empty());
  EXPECT_TRUE(list_directory(at("file.txt")).empty());
}

// What a cache of parsed files relies on: any rewrite or replacement shows.
TEST_F(FileSystem, ChangeStampChangesWhenTheFileDoes) {
  const std::string path = at("Sonara.ini");
  write(path, "[A]\nK=1\n");
  const auto moment = fs::last_write_time(path);
  const ChangeStamp first = file_status(path).stamp;
  EXPECT_EQ(file_status(path).stamp, first);  // nothing happened

  write(path, "[A]\nK=12\n");  // grown, even within the clock's resolution
  fs::last_write_time(path, moment);
  EXPECT_NE(file_status(path).stamp, first);

  write(path, "[A]\nK=2\n");  // same size, written a second later
  fs::last_write_time(path, moment + std::chrono::seconds(1));
  EXPECT_NE(file_status(path).stamp, first);

  write(at("other.ini"), "[A]\nK=3\n");  // swapped for another file of the same size and time
  fs::last_write_time(at("other.ini"), moment);
  fs::rename(at("other.ini"), path);
  const ChangeStamp swapped = file_status(path).stamp;
  EXPECT_EQ(swapped.size, first.size);
  EXPECT_EQ(swapped.modified_seconds, first.modified_seconds);
#ifndef _WIN32
  // The C++ library of MinGW sets file times in whole seconds only.
  EXPECT_EQ(swapped.modified_nanoseconds, first.modified_nanoseconds);
#endif
  EXPECT_NE(swapped, first);
}

TEST_F(FileSystem, RenameNeverReplacesAnotherFile) {
  write(at("a"), "A");
  write(at("b"), "B");
  EXPECT_FALSE(rename_without_replacing(at("a"), at("b")));
  EXPECT_EQ(read(at("a")), "A");
  EXPECT_EQ(read(at("b")), "B");
  EXPECT_TRUE(rename_without_replacing(at("a"), at("c")));
  EXPECT_FALSE(path_exists(at("a")));
  EXPECT_EQ(read(at("c")), "A");
  EXPECT_FALSE(rename_without_replacing(at("absent"), at("d")));
  EXPECT_TRUE(remove_file(at("c")));
  EXPECT_FALSE(remove_file(at("c")));
}

// A finished file takes the place of another in one step; a failed
// replacement leaves both as they were.
TEST_F(FileSystem, ReplaceTakesTheTargetsPlaceWhole) {
  write(at("new"), "novo");
  write(at("old"), "antigo");
  EXPECT_TRUE(replace_file_with(at("new"), at("old")));
  EXPECT_FALSE(path_exists(at("new")));
  EXPECT_EQ(read(at("old")), "novo");
  write(at("new2"), "outro");
  EXPECT_TRUE(replace_file_with(at("new2"), at("fresh")));  // no target yet
  EXPECT_EQ(read(at("fresh")), "outro");
  EXPECT_FALSE(replace_file_with(at("absent"), at("old")));
  EXPECT_EQ(read(at("old")), "novo");
  EXPECT_TRUE(remove_file(at("old")));
  EXPECT_TRUE(remove_file(at("fresh")));
}

TEST_F(FileSystem, CopyReportsWhatWentWrong) {
  std::string big;
  for (int i = 0; big.size() < 100'000; ++i) big += std::to_string(i) + ",";  // several copy blocks
  write(at("source"), big);
  write(at("target"), "old and longer than nothing");
  EXPECT_EQ(copy_file(at("source"), at("target")), CopyResult::copied);
  EXPECT_EQ(read(at("target")), big);
  write(at("empty"), "");
  EXPECT_EQ(copy_file(at("empty"), at("target")), CopyResult::copied);
  EXPECT_EQ(read(at("target")), "");

  write(at("target"), "kept");
  EXPECT_EQ(copy_file(at("absent"), at("target")), CopyResult::source_unopened);
  EXPECT_EQ(read(at("target")), "kept");
  EXPECT_EQ(copy_file(at("target"), at("target")), CopyResult::same_file);
  EXPECT_EQ(read(at("target")), "kept");
  EXPECT_EQ(copy_file(at("source"), at("no/such/folder")), CopyResult::target_unopened);
  // A folder is no file to copy from, and the target keeps its data.
  EXPECT_EQ(copy_file(at("."), at("target")), CopyResult::source_unopened);
  EXPECT_EQ(read(at("target")), "kept");
#ifndef _WIN32
  EXPECT_EQ(copy_file("/proc/self/mem", at("copy")), CopyResult::read_failed);  // opens, but does not read
#endif
}

TEST_F(FileSystem, FoldersAreMadeEnteredAndRemoved) {
  const std::string folder = at("pasta");
  EXPECT_TRUE(make_directory(folder));
  EXPECT_FALSE(make_directory(folder));
  EXPECT_TRUE(is_directory(folder));
  ASSERT_TRUE(change_directory(folder));
  EXPECT_TRUE(same_file(current_directory(), folder));
  write("inside", "x");
  EXPECT_TRUE(is_file(folder + "/inside"));
  EXPECT_FALSE(change_directory(at("absent")));
  EXPECT_TRUE(same_file(current_directory(), folder));
  ASSERT_TRUE(change_directory(root));
  EXPECT_FALSE(remove_directory(folder));  // not empty
  EXPECT_TRUE(remove_file(folder + "/inside"));
  EXPECT_TRUE(remove_directory(folder));
  EXPECT_FALSE(path_exists(folder));
}

TEST(Locations, ProgramSettingsAndTemporaryFolders) {
  const std::string exe = executable_path();
#ifdef _WIN32
  EXPECT_TRUE(exe.ends_with("/unit_platform_filesystem_test.exe")) << exe;
  EXPECT_TRUE(is_file(exe));
  // The user's application-data folder, whatever the environment says.
  const std::string settings = user_settings_folder();
  EXPECT_TRUE(is_directory(settings)) << settings;
  ::setenv("XDG_CONFIG_HOME", "C:/algum/lugar", 1);
  EXPECT_EQ(user_settings_folder(), settings);
  ::unsetenv("XDG_CONFIG_HOME");
#else
  EXPECT_TRUE(exe.ends_with("/unit_platform_filesystem_test")) << exe;
  EXPECT_TRUE(is_file(exe));

  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/algum/lugar", 1);
  EXPECT_EQ(user_settings_folder(), "/algum/lugar");
  ::setenv("XDG_CONFIG_HOME", "relativo", 1);  // only an absolute folder counts
  EXPECT_EQ(user_settings_folder(), home_folder() + "/.config");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(user_settings_folder(), home_folder() + "/.config");
  if (saved) ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
#endif

  EXPECT_TRUE(is_directory(temp_folder()));
  EXPECT_NE(temp_folder().back(), '/');
}

}  // namespace
}  // namespace cantoria::platform
