// The local service's pages, read the way the application reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media_library.h"
#include "pages.h"

namespace vidaria::pages {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string id, title;
};

// The application's rule: the identifier starts 27 characters after "<li>"
// and ends at a double quote; the title starts 2 characters after that
// quote and ends at the next "<".
std::vector<Entry> read_like_the_application(std::string page) {
  std::vector<Entry> entries;
  for (size_t li = page.find("<li>"); li != std::string::npos; li = page.find("<li>")) {
    page = page.substr(li + 27);
    const size_t quote = page.find('"');
    const std::string id = page.substr(0, quote);
    const size_t end = page.find('<', quote + 2);
    entries.push_back({id, page.substr(quote + 2, end - quote - 2)});
  }
  return entries;
}

class MediaFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vidaria_pages_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void touch(const fs::path& relative) { std::ofstream(dir_ / relative) << "x"; }
  fs::path dir_;
};

TEST_F(MediaFolder, EveryMediaFileIsFoundByItsWordsWithoutCaseOrAccents) {
  touch("Canção do Mar.mp4");
  touch("sub/Ária da manhã.MP3");
  touch("leia-me.txt");
  touch("Mar <aberto> & \"céu\".webm");
  MediaLibrary library;
  library.scan({dir_, dir_ / "missing"});
  ASSERT_EQ(library.items().size(), 3u);

  struct Case {
    const char* query;
    size_t found;
  };
  const Case cases[] = {{"cancao", 1}, {"MAR", 2}, {"mar canção", 1}, {"aria manha", 1}, {"", 0}, {"   ", 0},
                        {"leia", 0},   {"céu mar", 1}};
  for (const Case& c : cases) EXPECT_EQ(library.search(c.query).size(), c.found) << c.query;
}

TEST_F(MediaFolder, TheSearchPageGivesTheApplicationEachIdentifierAndTitle) {
  touch("Canção do Mar.mp4");
  touch("Mar <aberto> & \"céu\".webm");
  MediaLibrary library;
  library.scan({dir_});
  const auto results = library.search("mar");
  const std::vector<Entry> entries = read_like_the_application(search_page("mar", results));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].title, "Canção do Mar");
  EXPECT_EQ(entries[1].title, "Mar ‹aberto> & \"céu\"");  // a "<" would cut the title short
  for (const Entry& e : entries) {
    ASSERT_NE(library.find(e.id), nullptr) << e.id;
    EXPECT_EQ(e.id.size(), 11u);
  }
  EXPECT_TRUE(read_like_the_application(search_page("nada", {})).empty());
}

TEST_F(MediaFolder, TheConversionPageLinksTheMediaOfTheWatchAddress) {
  touch("Canção do Mar.mp4");
  MediaLibrary library;
  library.scan({dir_});
  const MediaItem& item = library.items().front();
  const std::string watch = "http://127.0.0.1:47810/watch?v=" + item.id;
  EXPECT_EQ(video_id_of_watch_address(watch), item.id);
  const std::string page = conversion_page(library.find(video_id_of_watch_address(watch)));
  const size_t link = page.find("redirect.php");
  ASSERT_NE(link, std::string::npos);
  EXPECT_EQ(page.substr(link, page.find('"', link) - link), "redirect.php?v=" + item.id);
  EXPECT_EQ(conversion_page(nullptr).find("redirect.php"), std::string::npos);
}

TEST(QueryValues, PlusIsABlankAndBytesAreUtf8OrWindows1252) {
  EXPECT_EQ(decode_query_value("can%C3%A7%C3%A3o+do+mar"), "canção do mar");
  EXPECT_EQ(decode_query_value("can%E7%E3o"), "canção");  // Windows-1252 bytes
  EXPECT_EQ(decode_query_value("a%2Bb%22%26%23"), "a+b\"&#");
  EXPECT_EQ(decode_query_value("100%"), "100%");
  EXPECT_EQ(decode_query_value("%zz%4"), "%zz%4");
}

}  // namespace
}  // namespace vidaria::pages
