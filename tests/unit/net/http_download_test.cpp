// The downloader against loopback servers: what it asks, what it keeps,
// where it follows, what it tells, and how it ends on bad answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../test_runtime.h"
#include "console/console.h"
#include "console/keys.h"
#include "net/http.h"
#include "net_peer.h"
#include "speech/speech_runtime.h"
#include "text/literal.h"

namespace cantoria::net {
namespace {

using cantoria::testing::body_bytes;
using cantoria::testing::Peer;
using cantoria::testing::read_whole;
using cantoria::testing::write_whole;

class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { web_ = new Peer({"http"}); }
  static void TearDownTestSuite() {
    delete web_;
    web_ = nullptr;
  }
  void SetUp() override {
    char pattern[] = "/tmp/cantoria_dl_XXXXXX";
    dir_ = mkdtemp(pattern);
    target = dir_ + "/alvo.bin";
  }
  void TearDown() override {
    std::remove(target.c_str());
    ::rmdir(dir_.c_str());
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(web_->port()) + path;
  }
  bool download(const std::string& address, bool beep = false, const std::string& cookie = "") {
    return http_download(*rt, net, address, target, beep, "CantoriaTeste", cookie);
  }
  bool exists() const {
    struct stat st;
    return ::stat(target.c_str(), &st) == 0;
  }
  std::vector<std::string> said() const { return cantoria::testing::said(*rt); }
  void type(std::initializer_list<uint8_t> keys) {
    for (uint8_t k : keys) key_queue_push(rt->console, &k, 1);
  }

  static inline Peer* web_ = nullptr;
  std::unique_ptr<SpeechRuntime> rt = cantoria::testing::make_layer_runtime<SpeechRuntime>();
  NetState net;
  std::string dir_;
  std::string target;
};

TEST_F(DownloadTest, TheRequestLinesInTheirOrder) {
  ASSERT_TRUE(download(url("/request"), false, "cantoria"));
  EXPECT_EQ(read_whole(target),
            "GET /request HTTP/1.0\r\nUser-Agent: CantoriaTeste\r\nAccept: */*\r\nHost: 127.0.0.1\r\n"
            "Connection: close\r\nCookie: cantoria\r\n\r\n");
  // An existing file asks for the rest, also when it is empty.
  write_whole(target, "");
  ASSERT_TRUE(download(url("/request")));
  EXPECT_NE(read_whole(target).find("Connection: close\r\nRange: bytes=0-\r\n\r\n"), std::string::npos);
  EXPECT_EQ(net.start_count, 0);
}

TEST_F(DownloadTest, WholeBodiesWithAndWithoutALength) {
  ASSERT_TRUE(download(url("/file?n=10000")));
  EXPECT_EQ(read_whole(target), body_bytes(10000));
  std::remove(target.c_str());
  ASSERT_TRUE(download(url("/nolen?n=9000")));
  EXPECT_EQ(read_whole(target), body_bytes(9000));
  std::remove(target.c_str());
  ASSERT_TRUE(download(url("/slow")));
  EXPECT_EQ(read_whole(target), body_bytes(3000));
}

TEST_F(DownloadTest, ResumingAppendsAfterTheExistingPartAndAWholeAnswerReplacesIt) {
  write_whole(target, body_bytes(1000));
  ASSERT_TRUE(download(url("/file?n=5000&ranges=1")));
  EXPECT_EQ(read_whole(target), body_bytes(5000));
  EXPECT_EQ(said().front(), "Retomando download");
  write_whole(target, std::string(1000, 'q'));
  ASSERT_TRUE(download(url("/file?n=3000")));  // this server ignores ranges
  EXPECT_EQ(read_whole(target), body_bytes(3000));
}

TEST_F(DownloadTest, RedirectionsAcrossSchemesRelativeAndLooping) {
  const std::string& certs = cantoria::testing::test_certificates();
  cantoria::testing::use_test_config(*rt, "[CANTORIA]\nCERTIFICADOEXTRA=" + certs + "/ca.pem\n");
  Peer secure({"http", "--tls", certs + "/good.pem", certs + "/good.key"});
  const std::string back = url("/file?n=7000");
  const std::string via_https =
      "https://localhost:" + std::to_string(secure.port()) + "/redirect?to=" + percent_encode(back);
  ASSERT_TRUE(download(url("/redirect?to=" + percent_encode(via_https))));
  EXPECT_EQ(read_whole(target), body_bytes(7000));
  std::remove(target.c_str());
  // An https body itself.
  ASSERT_TRUE(download("https://localhost:" + std::to_string(secure.port()) + "/nolen?n=20000"));
  EXPECT_EQ(read_whole(target), body_bytes(20000));
  std::remove(target.c_str());
  ASSERT_TRUE(download(url("/relative")));
  EXPECT_EQ(read_whole(target), body_bytes(300));
  std::remove(target.c_str());
  EXPECT_FALSE(download(url("/loop")));
  EXPECT_FALSE(exists());
  EXPECT_FALSE(net.ssl_active);
  EXPECT_EQ(net.start_count, 0);
}

TEST_F(DownloadTest, ErrorAnswersLeaveTheFileAlone) {
  struct Case {
    const char* path;
    std::string_view message;
  };
  const Case cases[] = {
      {"/404", "Erro http404: Página não encontrada."_cp},
      {"/400", "Erro http400:Requisição http não foi bem formulada."_cp},
      {"/500", ""},
      {"/badstatus", ""},
      {"/bighdr", ""},
      {"/len?v=-5", ""},
      {"/len?v=99999999999999999999999", ""},
      {"/len?v=abc", ""},
      {"/binary", ""},
  };
  for (const Case& c : cases) {
    write_whole(target, "antigo");
    rt->transcript.lines.clear();
    EXPECT_FALSE(download(url(c.path))) << c.path;
    EXPECT_EQ(read_whole(target), "antigo") << c.path;
    if (!c.message.empty())
      EXPECT_EQ(said(), std::vector<std::string>{std::string(c.message)}) << c.path;
    else
      EXPECT_TRUE(said().empty()) << c.path;
  }
  std::remove(target.c_str());
  EXPECT_FALSE(download(url("/404")));
  EXPECT_FALSE(exists());
  EXPECT_EQ(net.start_count, 0);
}

TEST_F(DownloadTest, BodiesCutShortFailAndKeepWhatCame) {
  EXPECT_FALSE(download(url("/cut")));
  EXPECT_EQ(read_whole(target), body_bytes(3000));
  std::remove(target.c_str());
  EXPECT_FALSE(download(url("/reset")));
  EXPECT_LE(read_whole(target).size(), 2000u);
}

TEST_F(DownloadTest, NoAnswerNoServerAndBadAddressesFail) {
  // Silent before the status line, within the headers, or within a body
  // that has no length: each ends as a failure after the idle time.
  for (const char* path : {"/silent", "/headstall", "/stall"}) {
    const uint64_t before = console_now_ms(*rt);
    EXPECT_FALSE(download(url(path))) << path;
    EXPECT_GE(console_now_ms(*rt) - before, uint64_t(kHttpIdleSeconds) * 1000) << path;
  }
  std::remove(target.c_str());
  EXPECT_FALSE(download(url("/headclose")));  // a header cut off by the close
  EXPECT_FALSE(exists());
  EXPECT_FALSE(download("http://127.0.0.1:1/"));
  EXPECT_FALSE(download("127.0.0.1/file"));
  EXPECT_FALSE(download(url("/file:x")));  // a colon in the path is no port
  EXPECT_FALSE(download(""));
  // Line breaks would add request lines of their own.
  EXPECT_FALSE(download(url("/request HTTP/1.0\r\nX-Mais: 1\r\n\r\nGET /file")));
  EXPECT_FALSE(http_download(*rt, net, url("/request"), target, false, "ua\r\nX-Mais: 1", ""));
  EXPECT_FALSE(http_download(*rt, net, url("/request"), target, false, "ua", "c\nX-Mais: 1"));
  EXPECT_FALSE(http_download(*rt, net, url("/file"), "", false, "", ""));
  EXPECT_FALSE(exists());
}

TEST_F(DownloadTest, EscapeAndYesStopsKeepingThePart) {
  type({27, 's'});
  EXPECT_FALSE(download(url("/file?n=100000")));
  EXPECT_EQ(read_whole(target), body_bytes(4096));
  const auto words = said();
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words.front(), "Deseja parar o download?");
  EXPECT_EQ(words.back(), "O download foi interrompido.");
  std::remove(target.c_str());
  // Without a length the part counts as the download.
  type({27, 'S'});
  EXPECT_TRUE(download(url("/nolen?n=100000")));
  // Any other answer goes on.
  std::remove(target.c_str());
  type({27, 'n'});
  EXPECT_TRUE(download(url("/file?n=10000")));
  EXPECT_EQ(read_whole(target), body_bytes(10000));
}

TEST_F(DownloadTest, EnterTellsTheProgressAndSpaceSwitchesTheBeep) {
  type({13});
  ASSERT_TRUE(download(url("/file?n=10000")));
  const auto words = said();
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[0], "Recebidos: ");
  EXPECT_EQ(words[1], "41% de ");
  EXPECT_EQ(words[2], "9KB.");
  EXPECT_EQ(words[3], "4 KBytes gravados.");
  EXPECT_EQ(words[4], "Arquivo: " + target);

  auto clicks = [this] {
    int n = 0;
    for (const std::string& line : rt->transcript.lines) n += line.find("click") != std::string::npos;
    return n;
  };
  rt->transcript.lines.clear();
  std::remove(target.c_str());
  type({' '});  // off after the first block
  ASSERT_TRUE(download(url("/file?n=40000"), true));
  EXPECT_EQ(clicks(), 1);
}

TEST(ProgressReport, UnitsAndFractions) {
  auto rt = cantoria::testing::make_layer_runtime<SpeechRuntime>();
  constexpr int64_t MB = 1024 * 1024, GB = 1024 * MB;
  http_progress_report(*rt, "f", 0, 0, 500);
  http_progress_report(*rt, "f", GB, 2 * GB, GB / 2);
  http_progress_report(*rt, "f", 0, 1000, 1000);
  http_progress_report(*rt, "f", 0, 3 * MB, MB + MB / 2);
  EXPECT_EQ(cantoria::testing::said(*rt), (std::vector<std::string>{
                                              "500 bytes escritos em disco.",
                                              "500 Bytes gravados.",
                                              "Arquivo: f",
                                              "Recebidos: ",
                                              "50% de ",
                                              "3GB.",
                                              "1,5 GigaBytes gravados.",
                                              "Arquivo: f",
                                              "Recebidos: ",
                                              "100% de ",
                                              "1000Bytes.",
                                              "1000 Bytes gravados.",
                                              "Arquivo: f",
                                              "Recebidos: ",
                                              "50% de ",
                                              "3MB.",
                                              "1,5 MegaBytes gravados.",
                                              "Arquivo: f",
                                          }));
}

}  // namespace
}  // namespace cantoria::net
