// The socket layer and the SSL channel: the line reader on a socket pair,
// the channel's status codes through a scripted library, and real TLS
// against a loopback server with a test CA.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <string>

#include "../test_runtime.h"
#include "console/console.h"
#include "net/net.h"
#include "net_peer.h"
#include "speech/speech_runtime.h"

namespace cantoria::net {
namespace {

using cantoria::testing::Peer;

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair_), 0); }
  void TearDown() override {
    if (pair_[0] >= 0) ::close(pair_[0]);
    if (pair_[1] >= 0) ::close(pair_[1]);
  }
  void peer_sends(std::string_view bytes) {
    ASSERT_EQ(::write(pair_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void peer_closes() {
    ::close(pair_[1]);
    pair_[1] = -1;
  }
  std::string peer_reads() {
    char buffer[256];
    const ssize_t n = ::read(pair_[1], buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }

  std::unique_ptr<SpeechRuntime> rt = cantoria::testing::make_layer_runtime<SpeechRuntime>();
  NetState net;
  int pair_[2] = {-1, -1};
};

TEST_F(NetTest, LinesComeBackWithoutTheirEnds) {
  auto conn = conn_create(pair_[0]);
  peer_sends("abc\r\ndef\n\n\r\nlast");
  peer_closes();
  std::string line;
  for (const char* expected : {"abc", "def", "", ""}) {
    ASSERT_TRUE(conn_read_line(*rt, net, *conn, line, 5));
    EXPECT_EQ(line, expected);
  }
  // The peer left without a line end: what came stays in the text.
  EXPECT_FALSE(conn_read_line(*rt, net, *conn, line, 5));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(conn_read_line(*rt, net, *conn, line, 5));
  EXPECT_EQ(line, "");
}

TEST_F(NetTest, ALineLongerThanTheBufferIsWhole) {
  auto conn = conn_create(pair_[0]);
  const std::string long_line(3 * kConnBufferSize + 17, 'x');
  std::string line;
  for (size_t at = 0; at < long_line.size(); at += 1000) {
    peer_sends(std::string_view(long_line).substr(at, 1000));
  }
  peer_sends("\r\n");
  ASSERT_TRUE(conn_read_line(*rt, net, *conn, line, 5));
  EXPECT_EQ(line, long_line);
}

// A peer keeps real time to answer also when the program's clock is
// virtual (the test runtime's is): the clock does not move meanwhile.
TEST_F(NetTest, TheTimeOutBoundsTheIdleTimeInRealTime) {
  auto conn = conn_create(pair_[0]);
  peer_sends("par");
  const uint64_t before = console_now_ms(*rt);
  const auto real_before = std::chrono::steady_clock::now();
  std::string line;
  EXPECT_FALSE(conn_read_line(*rt, net, *conn, line, 1));
  EXPECT_EQ(line, "par");
  EXPECT_GE(std::chrono::steady_clock::now() - real_before, std::chrono::seconds(1));
  EXPECT_EQ(console_now_ms(*rt), before);
}

// The waiting side may end any wait between two slices (Escape during a
// download).
TEST_F(NetTest, TheWaitingSideCanEndAWait) {
  auto conn = conn_create(pair_[0]);
  int asked = 0;
  net.wait_interrupted = [&asked] { return ++asked == 3; };
  std::string line;
  EXPECT_FALSE(conn_read_line(*rt, net, *conn, line, 0));
  EXPECT_EQ(asked, 3);
  char byte = 0;
  asked = 0;
  EXPECT_LT(net_receive(*rt, net, pair_[0], &byte, 1), 0);
  EXPECT_EQ(asked, 3);
}

TEST_F(NetTest, WaitsEndWhenTheProgramEnds) {
  auto conn = conn_create(pair_[0]);
  console_quit(*rt);
  std::string line;
  EXPECT_FALSE(conn_read_line(*rt, net, *conn, line, 0));
  uint8_t byte = 1;
  EXPECT_FALSE(conn_read_byte(*rt, net, *conn, byte));
}

TEST_F(NetTest, HasDataSeesBufferedBytesAndTheEndOfTheStream) {
  auto conn = conn_create(pair_[0]);
  EXPECT_FALSE(conn_has_data(*rt, net, nullptr));
  EXPECT_FALSE(conn_has_data(*rt, net, conn.get()));
  peer_sends("ab");
  EXPECT_TRUE(conn_has_data(*rt, net, conn.get()));
  uint8_t byte = 0;
  ASSERT_TRUE(conn_read_byte(*rt, net, *conn, byte));
  EXPECT_EQ(byte, 'a');
  EXPECT_TRUE(conn_has_data(*rt, net, conn.get()));  // 'b' is buffered
  ASSERT_TRUE(conn_read_byte(*rt, net, *conn, byte));
  EXPECT_FALSE(conn_has_data(*rt, net, conn.get()));
  peer_closes();
  EXPECT_TRUE(conn_has_data(*rt, net, conn.get()));  // the end is there to be read
  EXPECT_FALSE(conn_read_byte(*rt, net, *conn, byte));
}

TEST_F(NetTest, WritesSendTheWholeTextAndALineEnd) {
  EXPECT_TRUE(net_write_line(*rt, net, pair_[0], "ola"));
  EXPECT_TRUE(net_write_raw(*rt, net, pair_[0], "x"));
  EXPECT_EQ(peer_reads(), "ola\r\nx");
  // A peer that has gone is a failed send, not a signal that ends the program.
  peer_closes();
  EXPECT_FALSE(net_write_line(*rt, net, pair_[0], "perdido"));
}

TEST(NetResolve, DottedAddressesAndUnknownNames) {
  EXPECT_EQ(net_resolve("127.0.0.1"), htonl(0x7f000001));
  EXPECT_EQ(net_resolve("1.2.3.4"), htonl(0x01020304));
  EXPECT_EQ(net_resolve("999.1.1.1"), 0u);
  EXPECT_EQ(net_resolve("nao-existe.invalid"), 0u);
  EXPECT_EQ(net_resolve(""), 0u);
  // Without the dotted-address shortcut (the reduced build) every text is
  // looked up: addresses still resolve, text that only starts like one no
  // longer does.
  EXPECT_EQ(net_resolve("127.0.0.1 x"), htonl(0x7f000001));
  EXPECT_EQ(net_resolve("127.0.0.1", false), htonl(0x7f000001));
  EXPECT_EQ(net_resolve("127.0.0.1 x", false), 0u);
  auto rt = cantoria::testing::make_layer_runtime<SpeechRuntime>();
  NetState net;
  EXPECT_EQ(net_connect(*rt, net, "nao-existe.invalid", 80), -1);
  net_close(net, -1);  // closes nothing
}

TEST(NetConnect, ListenAcceptAndTheAddressesOfBothEnds) {
  auto rt = cantoria::testing::make_layer_runtime<SpeechRuntime>();
  NetState net;
  const Socket listening = net_listen(0);
  ASSERT_GE(listening, 0);
  const int port = platform::socket_local_port(listening);
  const Socket client = net_connect(*rt, net, "127.0.0.1", port);
  ASSERT_GE(client, 0);
  const Socket served = net_accept(*rt, net, listening);
  ASSERT_GE(served, 0);
  uint32_t address = 0;
  ASSERT_TRUE(platform::socket_peer_address(client, address));
  EXPECT_EQ(platform::socket_dotted(address), "127.0.0.1");
  EXPECT_TRUE(net_write_line(*rt, net, served, "oi"));
  auto conn = conn_create(client);
  std::string line;
  EXPECT_TRUE(conn_read_line(*rt, net, *conn, line, 5));
  EXPECT_EQ(line, "oi");
  net_close(net, served);
  net_close(net, client);
  // Nobody listens there any more.
  net_close(net, listening);
  EXPECT_EQ(net_connect(*rt, net, "127.0.0.1", port), -1);
}

// A library that answers from a script: each call takes the next
// (result, code) pair.
struct ScriptedTls : platform::TlsChannel {
  struct Step {
    int result, code;
  };
  std::deque<Step> steps;
  int code = 0;
  int shutdowns = 0;
  int next() {
    if (steps.empty()) {
      code = 5;
      return -1;
    }
    const Step s = steps.front();
    steps.pop_front();
    code = s.code;
    return s.result;
  }
  void inicializassl() override {}
  void criacontextossl() override {}
  void criasocketssl(const char*) override {}
  void conectassl(int) override {}
  int tentaconectar() override { return next(); }
  int lessl(void* buffer, int size) override {
    const int n = next();
    if (n > 0) std::memset(buffer, 'z', size_t(std::min(n, size)));
    return n;
  }
  int escrevessl(const void*, int) override { return next(); }
  int obtemerrossl() override { return code; }
  int temdadossl() override { return 0; }
  void desligassl() override {
    ++shutdowns;
    if (all_shutdowns) ++*all_shutdowns;
  }
  int* all_shutdowns = nullptr;  // outlives the session
};

class ChannelTest : public NetTest {
 protected:
  // The steps of the next session made; `tls` is the last one made.
  std::deque<ScriptedTls::Step> next_steps;
  ScriptedTls* tls = nullptr;
  int made = 0;
  int shutdowns = 0;
  void SetUp() override {
    NetTest::SetUp();
    net.make_tls = [this](const std::string&) {
      auto session = std::make_unique<ScriptedTls>();
      session->steps = std::move(next_steps);
      session->all_shutdowns = &shutdowns;
      next_steps.clear();
      tls = session.get();
      ++made;
      return session;
    };
  }
};

TEST_F(ChannelTest, AHandshakeRoutesTheSocketAndCloseEndsIt) {
  next_steps = {{1, 0}};
  ASSERT_TRUE(ssl_handshake(*rt, net, pair_[0], "h"));
  EXPECT_NE(ssl_session(net, pair_[0]), nullptr);
  EXPECT_EQ(ssl_session(net, pair_[1]), nullptr);
  tls->steps = {{3, 0}};
  EXPECT_EQ(net_send(*rt, net, pair_[0], "abc", 3), 3);  // through the channel
  EXPECT_EQ(peer_reads(), "");
  net_close(net, pair_[1]);  // another socket: the channel is left alone
  pair_[1] = -1;
  EXPECT_EQ(shutdowns, 0);
  net_close(net, pair_[0]);
  pair_[0] = -1;
  EXPECT_EQ(shutdowns, 1);
  EXPECT_TRUE(net.tls.empty());
}

// Two SSL connections at once: each keeps its own session, and closing one
// leaves the other encrypted.
TEST_F(ChannelTest, EachConnectionHasItsOwnSession) {
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, other), 0);
  next_steps = {{1, 0}};
  ASSERT_TRUE(ssl_handshake(*rt, net, pair_[0], "a"));
  ScriptedTls* first = tls;
  next_steps = {{1, 0}};
  ASSERT_TRUE(ssl_handshake(*rt, net, other[0], "b"));
  ScriptedTls* second = tls;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(ssl_session(net, pair_[0]), first);
  EXPECT_EQ(ssl_session(net, other[0]), second);
  first->steps = {{2, 0}};
  EXPECT_EQ(net_send(*rt, net, pair_[0], "ab", 2), 2);
  EXPECT_TRUE(first->steps.empty());
  net_close(net, other[0]);
  EXPECT_EQ(ssl_session(net, pair_[0]), first);
  first->steps = {{1, 0}};
  EXPECT_EQ(net_send(*rt, net, pair_[0], "a", 1), 1);
  EXPECT_EQ(peer_reads(), "");  // nothing went out in the clear
  ::close(other[1]);
}

TEST_F(ChannelTest, AFailedHandshakeLeavesNoSession) {
  for (const ScriptedTls::Step failure : {ScriptedTls::Step{0, 1}, ScriptedTls::Step{-1, 5}}) {
    next_steps = {failure};
    EXPECT_FALSE(ssl_handshake(*rt, net, pair_[0], "h"));
    EXPECT_TRUE(net.tls.empty());
  }
}

TEST_F(ChannelTest, ReadsRepeatEndAndReportErrorsByTheirCodes) {
  next_steps = {{1, 0}};
  ASSERT_TRUE(ssl_handshake(*rt, net, pair_[0], "h"));
  const Socket s = pair_[0];
  char buffer[16];
  // "More to read" twice: each time the socket is waited on, then the bytes come.
  peer_sends("x");
  tls->steps = {{-1, 2}, {-1, 2}, {7, 0}};
  EXPECT_EQ(ssl_read(*rt, net, s, buffer, sizeof buffer), 7);
  // The peer ended the connection: the end of the stream, no message.
  tls->steps = {{0, 6}};
  EXPECT_EQ(ssl_read(*rt, net, s, buffer, sizeof buffer), 0);
  tls->steps = {{-1, 5}};
  EXPECT_EQ(ssl_read(*rt, net, s, buffer, sizeof buffer), -1);
  EXPECT_EQ(console_screen_text(*rt).find("Erro SSL"), std::string::npos);
  // Any other code is written on the console.
  tls->steps = {{-1, 1}};
  EXPECT_EQ(ssl_read(*rt, net, s, buffer, sizeof buffer), -1);
  EXPECT_NE(console_screen_text(*rt).find("Erro SSL: 1"), std::string::npos);
  // Write errors are silent, and a text sent in part is a failed send.
  tls->steps = {{-1, 1}};
  EXPECT_EQ(ssl_write(*rt, net, s, "a", 1), -1);
  tls->steps = {{2, 0}, {-1, 1}};
  EXPECT_EQ(ssl_write(*rt, net, s, "abcd", 4), -1);
}

// Real TLS against the test server: the test CA is named by the setting,
// the host name must match and the certificate must be in date.
class TlsTest : public ::testing::Test {
 protected:
  std::unique_ptr<SpeechRuntime> rt = cantoria::testing::make_layer_runtime<SpeechRuntime>();
  NetState net;
  const std::string certs = cantoria::testing::test_certificates();

  void trust_test_ca() {
    cantoria::testing::use_test_config(*rt, "[CANTORIA]\nCERTIFICADOEXTRA=" + certs + "/ca.pem\n");
  }
  std::unique_ptr<Peer> server(const std::string& name) {
    return std::make_unique<Peer>(
        std::vector<std::string>{"echo", "--tls", certs + "/" + name + ".pem", certs + "/" + name + ".key"});
  }
};

TEST_F(TlsTest, AVerifiedConnectionCarriesLines) {
  trust_test_ca();
  auto peer = server("good");
  for (const char* host : {"localhost", "127.0.0.1"}) {
    const Socket s = net_connect_ssl(*rt, net, host, peer->port());
    ASSERT_GT(s, 0) << host;
    EXPECT_TRUE(net_write_line(*rt, net, s, "seguro"));
    auto conn = conn_create(s);
    std::string line;
    EXPECT_TRUE(conn_read_line(*rt, net, *conn, line, 10));
    EXPECT_EQ(line, "eco: seguro");
    net_close(net, s);
    EXPECT_TRUE(net.tls.empty());
  }
}

TEST_F(TlsTest, UntrustedWrongHostAndExpiredCertificatesFail) {
  {
    auto peer = server("good");  // the test CA is not trusted without the setting
    EXPECT_EQ(net_connect_ssl(*rt, net, "localhost", peer->port()), -1);
  }
  rt = cantoria::testing::make_layer_runtime<SpeechRuntime>();
  net = NetState{};
  trust_test_ca();
  for (const char* name : {"wronghost", "expired"}) {
    auto peer = server(name);
    EXPECT_EQ(net_connect_ssl(*rt, net, "localhost", peer->port()), -1) << name;
    EXPECT_TRUE(net.tls.empty()) << name;
  }
}

}  // namespace
}  // namespace cantoria::net
