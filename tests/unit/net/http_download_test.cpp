// The downloader against loopback servers: what it asks, what it keeps,
// where it follows, what it tells, and how it ends on bad answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <utility>
#include <string>

#include "../test_runtime.h"
#include "console/console.h"
#include "console/keys.h"
#include "net/download_voice.h"
#include "net/http.h"
#include "net_peer.h"
#include "speech/front_end.h"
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
    std::remove(part_path(target).c_str());
    std::remove(part_record_path(target).c_str());
    ::rmdir(dir_.c_str());
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(web_->port()) + path;
  }
  bool download(const std::string& address, bool beep = false, const std::string& cookie = "",
                const std::string& user_agent = "CantoriaTeste") {
    SpokenDownload voice(*rt, beep);
    return http_download(*rt, net, {address, target, user_agent, cookie}, voice);
  }
  bool exists(const std::string& path) const {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
  bool exists() const { return exists(target); }
  // A part left by an earlier download of `address`, as the downloader
  // records it.
  void leave_part(const std::string& address, const std::string& bytes, const std::string& validator = "",
                  int64_t total = -1) {
    write_whole(part_path(target), bytes);
    write_whole(part_record_path(target),
                address + "\n" + validator + "\n" + (total >= 0 ? std::to_string(total) : "") + "\n");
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
  // A finished file is never resumed: it may be another resource.
  ASSERT_TRUE(download(url("/request")));
  EXPECT_EQ(read_whole(target).find("Range"), std::string::npos);
  // A part of this very address asks for the rest, with its validator,
  // also when it is empty.
  leave_part(url("/request"), "", "\"v7\"");
  ASSERT_TRUE(download(url("/request")));
  EXPECT_NE(read_whole(target).find("Connection: close\r\nRange: bytes=0-\r\nIf-Range: \"v7\"\r\n\r\n"),
            std::string::npos);
  EXPECT_FALSE(exists(part_path(target)));
  EXPECT_FALSE(exists(part_record_path(target)));
  // A part of another address is dropped, not resumed.
  leave_part(url("/outro"), "xyz");
  ASSERT_TRUE(download(url("/request")));
  EXPECT_EQ(read_whole(target).find("Range"), std::string::npos);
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

TEST_F(DownloadTest, ResumingAppendsAfterThePartAndAWholeAnswerStartsAnew) {
  // Cut after 1000 bytes: the target is untouched, the part waits.
  write_whole(target, "antigo");
  const std::string cut = url("/ranged?n=5000&cut=1000");
  EXPECT_FALSE(download(cut));
  EXPECT_EQ(read_whole(target), "antigo");
  EXPECT_EQ(read_whole(part_path(target)), body_bytes(1000));
  ASSERT_TRUE(download(cut));
  EXPECT_EQ(read_whole(target), body_bytes(5000));
  EXPECT_EQ(said().front(), "Retomando download");
  EXPECT_FALSE(exists(part_path(target)));
  // A server that ignores ranges sends the whole again: it replaces the
  // part, never the target, until it is complete.
  rt->transcript.lines.clear();
  leave_part(url("/file?n=3000"), std::string(1000, 'q'));
  ASSERT_TRUE(download(url("/file?n=3000")));
  EXPECT_EQ(read_whole(target), body_bytes(3000));
  EXPECT_TRUE(said().empty());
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
  EXPECT_TRUE(net.tls.empty());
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
      {"/bighdr", "A resposta do servidor tem cabeçalhos grandes demais."_cp},
      {"/endless", "A resposta do servidor tem cabeçalhos grandes demais."_cp},
      {"/gzipped", "O servidor mandou o arquivo numa codificação que não é aceita: gzip"_cp},
      {"/badchunk", "A resposta do servidor veio malformada."_cp},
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

TEST_F(DownloadTest, BodiesCutShortFailAndKeepWhatCameAsAPart) {
  EXPECT_FALSE(download(url("/cut")));
  EXPECT_FALSE(exists());
  EXPECT_EQ(read_whole(part_path(target)), body_bytes(3000));
  EXPECT_FALSE(download(url("/reset")));
  EXPECT_FALSE(exists());
  EXPECT_LE(read_whole(part_path(target)).size(), 2000u);
  // One byte short is short.
  EXPECT_FALSE(download(url("/ranged?n=5000&cut=4999&v=9")));
  EXPECT_FALSE(exists());
}

TEST_F(DownloadTest, ChunkedBodiesAreDecoded) {
  ASSERT_TRUE(download(url("/chunked?n=70000")));
  EXPECT_EQ(read_whole(target), body_bytes(70000));
  // Cut before the last chunk: no file.
  std::remove(target.c_str());
  EXPECT_FALSE(download(url("/chunked?n=70000&cut=30000")));
  EXPECT_FALSE(exists());
  EXPECT_FALSE(exists(part_path(target)));
}

// A 206 must continue the part exactly: from where it ends, of the same
// whole. Otherwise the part is dropped and the download starts anew.
TEST_F(DownloadTest, ARangeAnsweredWronglyStartsAnewInsteadOfAppending) {
  for (const char* path : {"/wrongrange?n=6000", "/wrongtotal?n=6000"}) {
    write_whole(target, "antigo");
    leave_part(url(path), body_bytes(1000), "", 6000);
    ASSERT_TRUE(download(url(path))) << path;
    EXPECT_EQ(read_whole(target), body_bytes(6000)) << path;
    EXPECT_FALSE(exists(part_path(target))) << path;
  }
  // A part of a resource that changed since (another ETag): If-Range makes
  // the server send the new whole.
  leave_part(url("/ranged?n=4000&v=1"), body_bytes(1000), "\"v0\"", 4000);
  ASSERT_TRUE(download(url("/ranged?n=4000&v=1")));
  EXPECT_EQ(read_whole(target), body_bytes(4000, 1));
}

TEST_F(DownloadTest, NoAnswerNoServerAndBadAddressesFail) {
  // Silent before the status line, within the headers, or within a body
  // that has no length, or headers that trickle in for ever: each ends as a
  // failure after the idle time, counted in real time.
  net.idle_limit_ms = 1500;
  for (const char* path : {"/silent", "/headstall", "/stall", "/trickle"}) {
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(download(url(path))) << path;
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500)) << path;
    EXPECT_FALSE(exists()) << path;
  }
  std::remove(target.c_str());
  EXPECT_FALSE(download(url("/headclose")));  // a header cut off by the close
  EXPECT_FALSE(exists());
  EXPECT_FALSE(download("http://127.0.0.1:1/"));
  EXPECT_FALSE(download("127.0.0.1/file"));
  EXPECT_FALSE(download(url("/file:x")));  // a path the server does not have
  EXPECT_FALSE(download("http://127.0.0.1:8x/file"));
  EXPECT_EQ(said().back(), "Endereço inválido: http://127.0.0.1:8x/file"_cp);
  EXPECT_FALSE(download(""));
  // Line breaks would add request lines of their own.
  EXPECT_FALSE(download(url("/request HTTP/1.0\r\nX-Mais: 1\r\n\r\nGET /file")));
  EXPECT_FALSE(download(url("/request"), false, "", "ua\r\nX-Mais: 1"));
  EXPECT_FALSE(download(url("/request"), false, "c\nX-Mais: 1"));
  SpokenDownload voice(*rt, false);
  EXPECT_FALSE(http_download(*rt, net, {url("/file"), "", "", ""}, voice));
  EXPECT_FALSE(exists());
}

// The user's keys, typed once the first bytes are on the disk.
class TypesOnceBytesCame final : public DownloadObserver {
 public:
  TypesOnceBytesCame(DownloadObserver& voice, std::function<void()> type) : voice_(voice), type_(std::move(type)) {}
  void resuming() override { voice_.resuming(); }
  bool progress(const DownloadProgress& where) override {
    if (type_ && where.written > 0) std::exchange(type_, nullptr)();
    return voice_.progress(where);
  }
  void failed(std::string_view reason) override { voice_.failed(reason); }

 private:
  DownloadObserver& voice_;
  std::function<void()> type_;
};

TEST_F(DownloadTest, EscapeAndYesStopsKeepingThePart) {
  const auto download_typing = [this](const std::string& address, std::initializer_list<uint8_t> keys) {
    SpokenDownload voice(*rt, false);
    TypesOnceBytesCame typist(voice, [this, keys] { type(keys); });
    return http_download(*rt, net, {address, target, "CantoriaTeste", ""}, typist);
  };
  EXPECT_FALSE(download_typing(url("/big?n=5000000"), {27, 's'}));
  EXPECT_FALSE(exists());
  const std::string part = read_whole(part_path(target));
  EXPECT_GT(part.size(), 0u);
  EXPECT_EQ(part, body_bytes(part.size()));
  const auto words = said();
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words.front(), "Deseja parar o download?");
  EXPECT_EQ(words.back(), "O download foi interrompido.");
  std::remove(target.c_str());
  // Without a length the part counts as the download.
  EXPECT_TRUE(download_typing(url("/nolen?n=3000000"), {27, 'S'}));
  const std::string kept = read_whole(target);
  EXPECT_GT(kept.size(), 0u);
  EXPECT_EQ(kept, body_bytes(kept.size()));
  // Any other answer goes on.
  std::remove(target.c_str());
  EXPECT_TRUE(download_typing(url("/file?n=300000"), {27, 'n'}));
  EXPECT_EQ(read_whole(target), body_bytes(300000));
  // Escape before anything came stops as well, with nothing on the disk.
  std::remove(target.c_str());
  type({27, 's'});
  EXPECT_FALSE(download(url("/file?n=10000")));
  EXPECT_FALSE(exists());
  EXPECT_FALSE(exists(part_path(target)));
}

TEST_F(DownloadTest, EnterTellsTheProgressAndSpaceSwitchesTheBeep) {
  // The observer tells where the download stands...
  type({13});
  SpokenDownload voice(*rt, false);
  EXPECT_TRUE(voice.progress({target, 0, 10000, 4096}));
  const auto words = said();
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[0], "Recebidos: ");
  EXPECT_EQ(words[1], "41% de ");
  EXPECT_EQ(words[2], "9KB.");
  EXPECT_EQ(words[3], "4 KBytes gravados.");
  EXPECT_EQ(words[4], "Arquivo: " + target);
  // ...and is asked during a whole download.
  rt->transcript.lines.clear();
  type({13});
  ASSERT_TRUE(download(url("/slow")));
  EXPECT_EQ(said().back(), "Arquivo: " + target);

  auto clicks = [this] {
    int n = 0;
    for (const std::string& line : rt->transcript.lines) n += line.find("click") != std::string::npos;
    return n;
  };
  // (The player must be free for the first click: the program's clock
  // does not move while the network is awaited.)
  wait_while_speaking(*rt);
  rt->transcript.lines.clear();
  ASSERT_TRUE(download(url("/file?n=40000"), true));
  EXPECT_GE(clicks(), 1);
  rt->transcript.lines.clear();
  type({' '});  // off before the first block
  ASSERT_TRUE(download(url("/file?n=40000"), true));
  EXPECT_EQ(clicks(), 0);
}

// Escape is heard while the server has not answered yet.
TEST_F(DownloadTest, EscapeWorksWhileTheHeadersAreAwaited) {
  type({27, 's'});
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(download(url("/headstall")));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(kHttpIdleSeconds));
  EXPECT_EQ(said().back(), "O download foi interrompido.");
  EXPECT_FALSE(exists());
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
