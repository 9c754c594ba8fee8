// The connection commands and the web commands as scripts use them, with
// loopback peers started by the tests.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "../net/net_peer.h"
#include "interpreter_fixture.h"
#include "text/literal.h"

namespace cantoria::testing {
namespace {

std::string quoted(int number) {
  return "\"" + std::to_string(number) + "\"";
}

// A port nobody listens on right now.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

class NetworkTest : public InterpreterTest {
 protected:
  void trust_test_ca() { start({}, "[CANTORIA]\nCERTIFICADOEXTRA=" + test_certificates() + "/ca.pem\n"); }
  std::unique_ptr<Peer> tls_echo() {
    const std::string& certs = test_certificates();
    return std::make_unique<Peer>(
        std::vector<std::string>{"echo", "--tls", certs + "/good.pem", certs + "/good.key"});
  }
};

TEST_F(NetworkTest, AClientExchangesLinesThroughItsSlot) {
  Peer echo({"echo"});
  ASSERT_TRUE(run({"INTERNET INICIA", "CONECTA #1 \"127.0.0.1\" " + quoted(echo.port()), "ESCREVE #1 \"ola\"",
                   "LE #1 A", "CHECA B", "IP REMOTO #1 C", "IP LOCAL #1 D", "OBSERVA #1 E"}));
  EXPECT_EQ(var('A'), "eco: ola");
  EXPECT_EQ(var('B'), "0");
  EXPECT_EQ(var('C'), "127.0.0.1");
  EXPECT_EQ(var('D'), "127.0.0.1");
  EXPECT_EQ(var('E'), "0");
  // Without the line end the text waits for the rest of the line.
  ASSERT_TRUE(run({"ESCREVE #1 \"ec\" &", "ESCREVE #1 \"o\"", "LE #1 A"}));
  EXPECT_EQ(var('A'), "eco: eco");
  // The peer sends "abc" and leaves: LE keeps it and reports the end.
  ASSERT_TRUE(run({"ESCREVE #1 \"parcial\"", "LE #1 A", "CHECA B", "OBSERVA #1 E"}));
  EXPECT_EQ(var('A'), "abc");
  EXPECT_EQ(var('B'), "1");
  EXPECT_EQ(var('E'), "1");  // the end of the stream counts as data
  ASSERT_TRUE(run({"FECHA #1", "OBSERVA #1 E"}));
  EXPECT_EQ(var('E'), "0");
  // A closed slot is no connection any more.
  EXPECT_FALSE(run({"LE #1 A"}));
  EXPECT_FALSE(run({"IP REMOTO #1 C"}));
}

// Thirty seconds of real time: a peer has its time also when the program's
// clock is virtual.
TEST_F(NetworkTest, LeGivesUpAfterThirtySecondsOfSilence) {
  Peer echo({"echo"});
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(run({"CONECTA #1 \"127.0.0.1\" " + quoted(echo.port()), "LE #1 A", "CHECA B"}));
  EXPECT_EQ(var('B'), "1");
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
}

// A peer that sends without end and never a line end (a network can do it
// at hundreds of megabytes a second): LE stops at the longest value and
// fails with the reason, the program keeps its memory and goes on.
TEST_F(NetworkTest, ALineWithoutEndFromAPeerStopsAtTheLongestValue) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t size = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::thread flood([listener] {
    const int conn = ::accept(listener, nullptr, nullptr);
    if (conn < 0) return;
    const std::string block(1 << 20, 'x');
    while (::send(conn, block.data(), block.size(), MSG_NOSIGNAL) > 0) {
    }
    ::close(conn);
  });
  const RunResult r =
      load_and_run({"CONECTA #1 \"127.0.0.1\" " + quoted(ntohs(a.sin_port)), "LE #1 A", "escreve \"depois\""});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 2);
  EXPECT_LE(var('A').size(), kMaxValueBytes);
  const std::vector<std::string> words = said();
  EXPECT_NE(std::find(words.begin(), words.end(), std::string(kValueTooLong)), words.end());
  EXPECT_FALSE(rt.quitting);
  // The connection goes, and with it the flood.
  EXPECT_TRUE(run({"FECHA #1"}));
  flood.join();
  ::close(listener);
}

TEST_F(NetworkTest, TolerantConnectionsLeaveTheirStatus) {
  struct Case {
    std::string line;
    const char* status;
  };
  const Case cases[] = {
      {"CONECTA #1 \"127.0.0.1\" \"1\" &", "1"},     {"CONECTA #1 \"nao-existe.invalid\" \"80\" &", "1"},
      {"CONECTA #1 \"127.0.0.1\" \"x80\" &", "2"},   {"CONECTA #1 \"127.0.0.1\" &", "1"},
      {"CONECTA #1 \"127.0.0.1\" \"70000\" &", "1"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(run({c.line, "CHECA Z"})) << c.line;
    EXPECT_EQ(var('Z'), c.status) << c.line;
  }
  // Without '&' the script stops with the message.
  EXPECT_FALSE(run({"CONECTA #1 \"127.0.0.1\" \"1\""}));
  EXPECT_FALSE(run({"CONECTA #1 \"127.0.0.1\" \"x1\""}));
  EXPECT_EQ(said(), (std::vector<std::string>{"Erro de conexao", "Erro na porta TCP/IP"}));
}

TEST_F(NetworkTest, AReusedSlotIsClosedFirst) {
  Peer echo({"echo"});
  const std::string file = "/tmp/cantoria_net_slot_" + std::to_string(::getpid()) + ".txt";
  write_whole(file, "linha\r\n");
  const std::string connect = "CONECTA #1 \"127.0.0.1\" " + quoted(echo.port());
  ASSERT_TRUE(run({"ABRE #1 \"" + file + "\"", connect, connect, "ESCREVE #1 \"de novo\"", "LE #1 A"}));
  EXPECT_EQ(var('A'), "eco: de novo");
  ASSERT_TRUE(run({"ABRE #1 \"" + file + "\"", "LE #1 A", "OBSERVA #1 B", "FECHA #1"}));
  EXPECT_EQ(var('A'), "linha");
  EXPECT_EQ(var('B'), "0");  // a file slot has no connection data
  std::remove(file.c_str());
}

TEST_F(NetworkTest, ServeTakesOneClient) {
  const int port = free_port();
  Peer client({"client", std::to_string(port), "oi"}, false);
  ASSERT_TRUE(
      run({"SERVE #3 " + quoted(port), "LE #3 A", "IP REMOTO #3 B", "ESCREVE #3 \"resposta\"", "FECHA #3"}));
  EXPECT_EQ(var('A'), "oi");
  EXPECT_EQ(var('B'), "127.0.0.1");
  EXPECT_EQ(client.line(), "resposta");
  EXPECT_FALSE(run({"SERVE #3 \"porta\""}));
  EXPECT_FALSE(run({"SERVE #3"}));
  EXPECT_EQ(said(), (std::vector<std::string>{"Erro na porta TCP/IP", "Erro de conexao"}));
}

TEST_F(NetworkTest, SslModeLastsUntilAConnectionIsClosed) {
  trust_test_ca();
  auto secure = tls_echo();
  Peer plain({"echo"});
  ASSERT_TRUE(run({"CONECTA SSL #1 \"localhost\" " + quoted(secure->port()), "ESCREVE #1 \"s\"", "LE #1 A"}));
  EXPECT_EQ(var('A'), "eco: s");
  // Still SSL: a plain server cannot answer the handshake.
  ASSERT_TRUE(run({"CONECTA #2 \"127.0.0.1\" " + quoted(plain.port()) + " &", "CHECA Z"}));
  EXPECT_EQ(var('Z'), "1");
  ASSERT_TRUE(run({"FECHA #1", "CONECTA #2 \"127.0.0.1\" " + quoted(plain.port()) + " &", "CHECA Z"}));
  EXPECT_EQ(var('Z'), "0");
  ASSERT_TRUE(run({"ESCREVE #2 \"p\"", "LE #2 A", "FECHA #2"}));
  EXPECT_EQ(var('A'), "eco: p");
}

// Two SSL connections and an HTTPS download at once: each has its own
// session, so the first slot keeps talking in SSL through all of it.
TEST_F(NetworkTest, SslConnectionsAndDownloadsDoNotShareASession) {
  trust_test_ca();
  auto first = tls_echo();
  auto second = tls_echo();
  const std::string& certs = test_certificates();
  Peer web({"http", "--tls", certs + "/good.pem", certs + "/good.key"});
  const std::string target = "/tmp/cantoria_net_tls_" + std::to_string(::getpid()) + ".bin";
  ASSERT_TRUE(run({"CONECTA SSL #1 \"localhost\" " + quoted(first->port()),
                   "CONECTA SSL #2 \"localhost\" " + quoted(second->port()), "ESCREVE #1 \"um\"",
                   "ESCREVE #2 \"dois\"",
                   "TRAZDAREDE \"https://localhost:" + std::to_string(web.port()) + "/file?n=20000\" \"" + target +
                       "\" \"0\" \"ua\" \"\" R",
                   "LE #1 A", "CHECA B", "LE #2 C", "ESCREVE #1 \"de novo\"", "LE #1 D", "FECHA #2",
                   "ESCREVE #1 \"so\"", "LE #1 E", "FECHA #1"}));
  EXPECT_EQ(var('R'), "0");
  EXPECT_EQ(var('A'), "eco: um");
  EXPECT_EQ(var('B'), "0");
  EXPECT_EQ(var('C'), "eco: dois");
  EXPECT_EQ(var('D'), "eco: de novo");
  EXPECT_EQ(var('E'), "eco: so");
  EXPECT_EQ(read_whole(target), body_bytes(20000));
  std::remove(target.c_str());
  EXPECT_TRUE(rt.net.tls.empty());
}

TEST_F(NetworkTest, AtivasslMovesTheSlotToTheNewConnection) {
  trust_test_ca();
  auto secure = tls_echo();
  // A plain connection to the SSL port, then the same address over SSL.
  ASSERT_TRUE(run({"CONECTA #1 \"localhost\" " + quoted(secure->port()), "ATIVASSL #1", "CHECA B",
                   "ESCREVE #1 \"cifrado\"", "LE #1 A", "FECHA #1"}));
  EXPECT_EQ(var('B'), "0");
  EXPECT_EQ(var('A'), "eco: cifrado");
  EXPECT_TRUE(rt.net.tls.empty());
}

TEST_F(NetworkTest, WebCommands) {
  Peer web({"http"});
  const std::string target = "/tmp/cantoria_net_web_" + std::to_string(::getpid()) + ".bin";
  const std::string address = "\"http://127.0.0.1:" + std::to_string(web.port());
  ASSERT_TRUE(run({"TRAZDAREDE " + address + "/file?n=5000\" \"" + target + "\" \"0\" \"ua\" \"\" R"}));
  EXPECT_EQ(var('R'), "0");
  EXPECT_EQ(read_whole(target), body_bytes(5000));
  ASSERT_TRUE(run({"TRAZDAREDE " + address + "/404\" \"" + target + "\" \"1\" \"ua\" \"\" R"}));
  EXPECT_EQ(var('R'), "1");
  // The beep value is "0" or "1", and every value and the variable must be there.
  EXPECT_FALSE(run({"TRAZDAREDE " + address + "/file\" \"" + target + "\" \"2\" \"ua\" \"\" R"}));
  EXPECT_FALSE(run({"TRAZDAREDE " + address + "/file\" \"" + target + "\" \"0\" \"ua\" \"\""}));
  std::remove(target.c_str());

  ASSERT_TRUE(run({std::string("SEJA A \"a b/ç\""_cp), "HTTP A"}));
  EXPECT_EQ(var('A'), "a%20b%2F%E7");
  EXPECT_FALSE(run({"HTTP \"texto\""}));
}

TEST_F(NetworkTest, InternetAndObservaForms) {
  EXPECT_TRUE(run({"INTERNET inicia", "INTERNET TERMINA"}));
  EXPECT_FALSE(run({"INTERNET LIGA"}));
  ASSERT_TRUE(run({"OBSERVA TECLADO A", "OBSERVA #5 B"}));
  EXPECT_EQ(var('A'), "0");
  EXPECT_EQ(var('B'), "0");
  EXPECT_FALSE(run({"OBSERVA A"}));
  EXPECT_FALSE(run({"OBSERVA #5 B C"}));
}

}  // namespace
}  // namespace cantoria::testing
