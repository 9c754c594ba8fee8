// The TCP library under the script's connection commands and the
// downloader: connections (plain or each through an SSL session of its
// own), the per-connection receive buffer and the line reader.
//
// All traffic goes through one routing point: a socket that has an SSL
// session is read and written through it, every other socket through the
// plain calls. Every wait watches the socket in short slices of real time
// (also when the program's clock is virtual: a peer keeps its time),
// handles the window's events between them (typed and scripted keys come
// in), and ends when the program ends or the waiting side asks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/build_variant.h"
#include "platform/sockets.h"
#include "platform/tls_channel.h"

namespace cantoria {

struct ConsoleRuntime;

namespace net {

using platform::Socket;
inline constexpr int kConnBufferSize = 4096;

// How long a receive with nothing coming waits before the peer counts as
// gone (the downloader's body loop), and how long a connection attempt may
// take; real time.
inline constexpr int kReceiveIdleLimitMs = 60000;
inline constexpr int kConnectLimitMs = 30000;

// One connection's SSL session.
struct TlsSession {
  Socket socket = platform::kNoSocket;
  std::unique_ptr<platform::TlsChannel> channel;
};

struct NetState {
  int start_count = 0;  // net_start calls not yet matched by net_stop

  // SSL routing, shared by the channel and the socket layer: each SSL
  // connection has its own session, so two never share one.
  bool ssl_initialised = false;
  std::string extra_ca_file;  // native; read at the first SSL connection
  std::vector<TlsSession> tls;
  // Makes a session's library for each SSL connection; tests put a
  // scripted one here. Empty: the system's.
  std::function<std::unique_ptr<platform::TlsChannel>(const std::string& extra_ca_file)> make_tls;

  // Asked between two slices of every wait of the socket layer; true ends
  // the wait as a failure. A download puts its keys here, so Escape works
  // while the server is awaited.
  std::function<bool()> wait_interrupted;
  // The limits of the waits (real milliseconds); tests shorten them.
  int idle_limit_ms = kReceiveIdleLimitMs;
  int connect_limit_ms = kConnectLimitMs;

  // The connection commands' module state.
  std::string last_host;  // of the last CONECTA, for ATIVASSL
  std::string last_port_text;
  int last_port = 0;
  bool ssl_mode = false;  // CONECTA SSL until FECHA of a connection
};

// A connection's receive buffer; owned by whoever made it (a file slot).
struct Connection {
  explicit Connection(Socket s) : socket(s) {}
  Socket socket;
  std::array<uint8_t, kConnBufferSize> buffer{};
  int position = kConnBufferSize;  // next unconsumed byte
  int filled = 0;                  // valid bytes (the last receive's result)
  bool at_end = false;             // a receive found the end of the stream or an error
};

bool net_start(NetState& net);
void net_stop(NetState& net);
uint32_t net_resolve(std::string_view host, bool digits_are_address = kFullBuild.digits_are_address);
Socket net_connect(ConsoleRuntime& rt, NetState& net, std::string_view host, int port);
Socket net_connect_ssl(ConsoleRuntime& rt, NetState& net, std::string_view host, int port);
Socket net_listen(int port);
// Waits (handling events) for one client; -1 when the program ends first.
Socket net_accept(ConsoleRuntime& rt, NetState& net, Socket listening);
void net_close(NetState& net, Socket socket);
// Bytes moved, 0 when the peer has closed, negative on error. A send moves
// the whole text (waiting while the peer is slow); a receive waits until
// something comes, the peer goes, the idle limit passes (then -1) or the
// program ends.
long net_send(ConsoleRuntime& rt, NetState& net, Socket socket, const void* data, size_t length);
long net_receive(ConsoleRuntime& rt, NetState& net, Socket socket, void* buffer, size_t size);
// Whether a receive finds data (or the end of the stream) now; handles the
// window's events.
bool net_readable(ConsoleRuntime& rt, NetState& net, Socket socket);
bool net_write_raw(ConsoleRuntime& rt, NetState& net, Socket socket, std::string_view text);
bool net_write_line(ConsoleRuntime& rt, NetState& net, Socket socket, std::string_view text);

// Waits up to timeout_ms of real time for the socket: 1 ready, 0 time
// passed, -1 the program ends, net.wait_interrupted says so, or the socket
// cannot be waited on.
int net_wait(ConsoleRuntime& rt, NetState& net, Socket socket, platform::SocketWait what, int timeout_ms);

std::unique_ptr<Connection> conn_create(Socket socket);
// Frees the record (the socket is closed separately).
void conn_free(std::unique_ptr<Connection>& conn);
bool conn_has_data(ConsoleRuntime& rt, NetState& net, Connection* conn);
bool conn_read_byte(ConsoleRuntime& rt, NetState& net, Connection& conn, uint8_t& byte);
// One line without its end (LF, or CR LF). timeout_s bounds the idle time
// of the whole call (0: no limit). False at the end of the stream, on the
// time-out, when the program ends or when the line grows beyond max_length
// (0: no limit); text keeps what was read.
bool conn_read_line(ConsoleRuntime& rt, NetState& net, Connection& conn, std::string& text, int timeout_s,
                    size_t max_length = 0);

// The SSL channel over the library of platform/tls_channel.h, one session
// per socket.
void ssl_init(ConsoleRuntime& rt, NetState& net);
bool ssl_handshake(ConsoleRuntime& rt, NetState& net, Socket socket, std::string_view host);
// The socket's session; null for a plain socket.
platform::TlsChannel* ssl_session(NetState& net, Socket socket);
int ssl_read(ConsoleRuntime& rt, NetState& net, Socket socket, void* buffer, int size);
int ssl_write(ConsoleRuntime& rt, NetState& net, Socket socket, const void* data, int length);
bool ssl_pending(NetState& net, Socket socket);
void ssl_shutdown(NetState& net, Socket socket);

}  // namespace net
}  // namespace cantoria
