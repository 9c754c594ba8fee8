// The local service's pages, read the way the application reads them.

#include "pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "http_server.h"
#include "media_library.h"
#include "online.h"

namespace vidaria::pages {
namespace {

namespace fs = std::filesystem;

// One list item as the application takes it from a search page: the identifier it asks for next
// and the title it reads out.
struct Entry {
  std::string id, title;
};

// The application's rule: the identifier starts 27 characters after "<li>"
// and ends at a double quote; the title starts 2 characters after that
// quote and ends at the next "<".
std::vector<Entry> read_like_the_application(std::string page) {
  std::vector<Entry> entries;
  // Each pass cuts the page down to what follows the item just read, so the next find starts past
  // it; a page with no "<li>" gives no entries.
  for (size_t li = page.find("<li>"); li != std::string::npos; li = page.find("<li>")) {
    // The fixed 27-character skip mirrors the application's rule; if search_page changes the
    // markup between "<li>" and the identifier, the identifiers read here go wrong and the
    // library.find checks below fail.
    page = page.substr(li + 27);
    const size_t quote = page.find('"');
    const std::string id = page.substr(0, quote);
    // The title ends at the first "<" after it, so a "<" inside a title would cut it short;
    // search_page has to keep that character out of titles.
    const size_t end = page.find('<', quote + 2);
    // The title runs from two characters past the quote to that "<", so its length is end - quote
    // - 2.
    entries.push_back({id, page.substr(quote + 2, end - quote - 2)});
  }
  return entries;
}

// Each test gets its own folder, named from the run's random seed and the test's name, with a
// "sub" folder for checking that scans go into subfolders.
class MediaFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vidaria_pages_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Emptied first so that files left by an earlier run with the same seed and name cannot change
    // the item counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Only the file's name matters to these tests; its one byte of content is never read.
  void touch(const fs::path& relative) { std::ofstream(dir_ / relative) << "x"; }
  fs::path dir_;
};

TEST_F(MediaFolder, EveryMediaFileIsFoundByItsWordsWithoutCaseOrAccents) {
  touch("Canção do Mar.mp4");
  touch("sub/Ária da manhã.MP3");
  touch("leia-me.txt");
  touch("Mar <aberto> & \"céu\".webm");
  MediaLibrary library;
  // A folder that does not exist is passed too: the scan has to pass over it and still find the
  // other files.
  library.scan({dir_, dir_ / "missing"});
  // Four files but three items: the text file is not media, and the one under "sub" counts.
  ASSERT_EQ(library.items().size(), 3u);

  struct Case {
    const char* query;
    size_t found;
  };
  // Every word of a query must match, in any order and without regard to case or accents: "MAR"
  // finds both titles with "mar", "mar canção" only one; an empty or blank query finds nothing,
  // and the text file is never found.
  const Case cases[] = {{"cancao", 1}, {"MAR", 2}, {"mar canção", 1}, {"aria manha", 1},
                        {"", 0},       {"   ", 0}, {"leia", 0},       {"céu mar", 1}};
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
    // Every identifier the page gives must lead back to its item, and each is 11 characters long.
    EXPECT_EQ(e.id.size(), 11u);
  }
  // No results give a page without "<li>", so the application reads no entries.
  EXPECT_TRUE(read_like_the_application(search_page("nada", {})).empty());
}

TEST_F(MediaFolder, TheConversionPageLinksTheMediaOfTheWatchAddress) {
  touch("Canção do Mar.mp4");
  MediaLibrary library;
  library.scan({dir_});
  const MediaItem& item = library.items().front();
  // The watch address is built on the local service's port with the item's identifier after "?v=",
  // and video_id_of_watch_address has to give that identifier back.
  const std::string watch = "http://127.0.0.1:47810/watch?v=" + item.id;
  EXPECT_EQ(video_id_of_watch_address(watch), item.id);
  const std::string page = conversion_page(library.find(video_id_of_watch_address(watch)));
  const size_t link = page.find("redirect.php");
  ASSERT_NE(link, std::string::npos);
  // The link runs up to the next double quote and must carry the same identifier.
  EXPECT_EQ(page.substr(link, page.find('"', link) - link), "redirect.php?v=" + item.id);
  // No item gives a page with no link at all.
  EXPECT_EQ(conversion_page(nullptr).find("redirect.php"), std::string::npos);
}

TEST_F(MediaFolder, DecomposedAndLegacyNamesAreTitledAndFoundLikeAnyOther) {
  touch("Canc\xCC\xA7" "a\xCC\x83" "o nova.mp4");  // decomposed, as some systems store names
  touch("Li\xE7\xE3o antiga.mp3");                  // Windows-1252 bytes
  MediaLibrary library;
  library.scan({dir_});
  ASSERT_EQ(library.items().size(), 2u);
  // The plain, composed and decomposed spellings all find the one item, and its title is always
  // given composed.
  for (const char* query : {"cancao", "canção", "Canc\xCC\xA7" "a\xCC\x83" "o"}) {
    const auto found = library.search(query);
    ASSERT_EQ(found.size(), 1u) << query;
    EXPECT_EQ(found[0]->title, "Canção nova");
  }
  const auto legacy = library.search("licao");
  ASSERT_EQ(legacy.size(), 1u);
  // A name in Windows-1252 bytes comes out as UTF-8 and is still found without accents.
  EXPECT_EQ(legacy[0]->title, "Lição antiga");
  EXPECT_NE(library.find(legacy[0]->id), nullptr);
}

TEST_F(MediaFolder, NumbersInTitlesSortByTheirValue) {
  for (const char* name : {"parte 10.mp4", "parte 2.mp4", "Parte 101.mp4", "parte 1.mp4", "parte 1b.mp4",
                           "abertura.mp4"})
    touch(name);
  MediaLibrary library;
  library.scan({dir_});
  std::vector<std::string> titles;
  for (const MediaItem& item : library.items()) titles.push_back(item.title);
  // Digits sort by their value ("parte 2" before "parte 10" before "Parte 101"), "1" sorts before
  // "1b", and case is ignored, so "Parte 101" still comes last.
  EXPECT_EQ(titles, (std::vector<std::string>{"abertura", "parte 1", "parte 1b", "parte 2", "parte 10", "Parte 101"}));
}

// A single range gives Part, with its start and length clipped to the file: "bytes=-100" of 1000
// bytes is 900 and 100, and "bytes=900-5000" is 900 and 100. A start at or past the end, an empty
// file or "-0" is Unsatisfiable. Several ranges, a reversed range, other units or a number too
// large to hold fall back to Whole.
TEST(HttpRanges, OneRangeIsServedAndAnythingElseIsTheWholeFileOrRefused) {
  using K = RangeAnswer::Kind;
  const struct {
    const char* header;
    uint64_t size;
    K kind;
    uint64_t first, length;
  } cases[] = {
      {"", 1000, K::Whole, 0, 0},
      {"bytes=0-", 1000, K::Part, 0, 1000},
      {"bytes=100-199", 1000, K::Part, 100, 100},
      {"bytes=900-5000", 1000, K::Part, 900, 100},
      {"bytes=-100", 1000, K::Part, 900, 100},
      {"bytes=-5000", 1000, K::Part, 0, 1000},
      {"bytes=999-", 1000, K::Part, 999, 1},
      {"bytes=1000-", 1000, K::Unsatisfiable, 0, 0},
      {"bytes=99999999-", 1000, K::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, K::Unsatisfiable, 0, 0},
      {"bytes=-0", 1000, K::Unsatisfiable, 0, 0},
      {"bytes=0-1,5-9", 1000, K::Whole, 0, 0},
      {"bytes=5-", 1000, K::Part, 5, 995},
      {"bytes=200-100", 1000, K::Whole, 0, 0},
      {"bytes=a-b", 1000, K::Whole, 0, 0},
      {"items=0-1", 1000, K::Whole, 0, 0},
      {"bytes=99999999999999999999-", 1000, K::Whole, 0, 0},
  };
  for (const auto& c : cases) {
    const RangeAnswer a = answer_range(c.header, c.size);
    EXPECT_EQ(a.kind, c.kind) << c.header;
    // Start and length are only checked for Part.
    if (c.kind == K::Part) {
      EXPECT_EQ(a.first, c.first) << c.header;
      EXPECT_EQ(a.length, c.length) << c.header;
    }
  }
}

// Only the loopback names on port 47810, or with no port, are allowed, as is an empty host.
// Another port, another host, a host that only begins with the loopback address, anything after
// the port, an unclosed bracket or an empty port are refused.
TEST(HttpHosts, OnlyThisMachinesNamesOnOurPortAreAnswered) {
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:47810", true}, {"localhost:47810", true}, {"LocalHost:47810", true}, {"[::1]:47810", true},
      {"127.0.0.1", true},       {"localhost", true},       {"", true},                {"127.0.0.1:80", false},
      {"evil.example:47810", false}, {"evil.example", false}, {"127.0.0.1.evil.example:47810", false},
      {"localhost:47810x", false},   {"[::1", false},         {"127.0.0.1:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host_allowed(c.host, 47810), c.allowed) << c.host;
}

TEST(QueryValues, PlusIsABlankAndBytesAreUtf8OrWindows1252) {
  EXPECT_EQ(decode_query_value("can%C3%A7%C3%A3o+do+mar"), "canção do mar");
  // Bytes that are not valid UTF-8 are read as Windows-1252 and given back in UTF-8.
  EXPECT_EQ(decode_query_value("can%E7%E3o"), "canção");  // Windows-1252 bytes
  // An encoded plus stays a plus, while a bare "+" is a blank.
  EXPECT_EQ(decode_query_value("a%2Bb%22%26%23"), "a+b\"&#");
  // A percent sign without two hex digits after it is kept as it stands.
  EXPECT_EQ(decode_query_value("100%"), "100%");
  EXPECT_EQ(decode_query_value("%zz%4"), "%zz%4");
}

}  // namespace
}  // namespace vidaria::pages

namespace vidaria::pages {
namespace {

// A stand-in for yt-dlp that records its arguments and answers as it would.
class FakeYtDlp : public ::testing::Test {
 protected:
  // The folder is named after the process, and the script written into it is what OnlineSource
  // runs.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vidaria_ytdlp_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    program_ = (dir_ / "yt-dlp").string();
    // The script writes each argument on a line of its own to "args", replacing the last call's,
    // then answers by what it was given. A search returns three lines, one of them without a
    // proper identifier.
    std::ofstream(program_)
        << "#!/bin/sh\n"
           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
           "case \"$*\" in\n"
           "  --version) echo 2023.03.04 ;;\n"
           "  *--print*) printf 'dQw4w9WgXcQ\\tUm vídeo\\nruim\\tSem id\\nabcdefghijk\\tOutro\\n' ;;\n"
           "  *-g*) echo 'https://media.example/stream.mp4' ;;\n"
           "esac\n";
    // Owner permissions include execute, so the script can be run as a program.
    fs::permissions(program_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> args() {
    std::ifstream in(dir_ / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path dir_;
  std::string program_;
};

TEST_F(FakeYtDlp, SearchesAndStreamAddressesComeFromTheProgramWithoutAShell) {
  const OnlineSource source(program_);
  ASSERT_TRUE(source.available());
  const auto videos = source.search("-rm $(x); `y`");
  ASSERT_EQ(videos.size(), 2u);  // the line without a proper identifier is left out
  EXPECT_EQ(videos[0].id, "dQw4w9WgXcQ");
  EXPECT_EQ(videos[0].title, "Um vídeo");
  const auto searched = args();
  ASSERT_FALSE(searched.empty());
  // The query arrives as one argument, unchanged, after "--" and the search prefix, so no shell
  // and no option parsing ever saw its characters.
  EXPECT_EQ(searched.back(), "ytsearch10:-rm $(x); `y`");
  EXPECT_EQ(searched[searched.size() - 2], "--");

  EXPECT_EQ(source.stream_address("dQw4w9WgXcQ"), "https://media.example/stream.mp4");
  // The stream address is asked for with the full watch address, not the bare identifier.
  EXPECT_EQ(args().back(), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  EXPECT_EQ(source.stream_address("--exec=rm x"), "");  // never handed over
  // A path with no program behind it is reported as unavailable.
  EXPECT_FALSE(OnlineSource((dir_ / "missing").string()).available());
}

}  // namespace
}  // namespace vidaria::pages
