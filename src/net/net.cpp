#include "net/net.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "config/config.h"
#include "config/script_files.h"
#include "console/console.h"
#include "console/console_runtime.h"

namespace cantoria::net {
namespace {

using platform::SocketWait;

// The socket is watched this long at a time; the window's events are
// handled between two watches, so typing stays live during a wait.
constexpr int kSliceMs = 20;
// A wait without a limit is made of waits this long.
constexpr int kUnlimitedPieceMs = 1000;

// Real milliseconds: a peer's time-outs count real time also when the
// program's clock is virtual.
uint64_t real_now_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::vector<TlsSession>::iterator session_of(NetState& net, Socket socket) {
  return std::find_if(net.tls.begin(), net.tls.end(), [socket](const TlsSession& t) { return t.socket == socket; });
}

// Waits for a session's socket after a "repeat" code.
bool wait_for_channel(ConsoleRuntime& rt, NetState& net, Socket socket, int code, int limit_ms) {
  const SocketWait what = code == platform::kTlsWantWrite ? SocketWait::Writable : SocketWait::Readable;
  return net_wait(rt, net, socket, what, limit_ms) == 1;
}

}  // namespace

int net_wait(ConsoleRuntime& rt, NetState& net, Socket socket, SocketWait what, int timeout_ms) {
  if (socket < 0) return -1;
  const uint64_t deadline = real_now_ms() + static_cast<uint64_t>(std::max(timeout_ms, 0));
  for (;;) {
    if (rt.quitting) return -1;
    if (net.wait_interrupted && net.wait_interrupted()) return -1;
    const uint64_t now = real_now_ms();
    const int left = now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, kSliceMs));
    const int ready = platform::socket_wait(socket, what, left);
    if (ready != 0) return ready;
    // Between two watches the window's events are handled, and a scripted
    // key due now is typed; the program's clock is not moved.
    console_wait_event(rt, 0);
    if (left == 0) return 0;
  }
}

bool net_start(NetState& net) {
  if (!platform::sockets_start()) return false;
  ++net.start_count;
  return true;
}

void net_stop(NetState& net) {
  if (net.start_count <= 0) return;
  --net.start_count;
  platform::sockets_stop();
}

uint32_t net_resolve(std::string_view host, bool digits_are_address) {
  return platform::socket_resolve(host, digits_are_address);
}

Socket net_connect(ConsoleRuntime& rt, NetState& net, std::string_view host, int port) {
  if (port <= 0 || port > 65535) return platform::kNoSocket;
  const uint32_t address = net_resolve(host, rt.config.variant.digits_are_address);
  if (address == 0) return platform::kNoSocket;
  const Socket s = platform::socket_connect_begin(address, static_cast<uint16_t>(port));
  if (s < 0) return platform::kNoSocket;
  if (net_wait(rt, net, s, SocketWait::Writable, net.connect_limit_ms) != 1 ||
      platform::socket_connect_error(s) != 0) {
    platform::socket_close(s);
    return platform::kNoSocket;
  }
  return s;
}

Socket net_connect_ssl(ConsoleRuntime& rt, NetState& net, std::string_view host, int port) {
  ssl_init(rt, net);
  const Socket s = net_connect(rt, net, host, port);
  if (s < 0) return platform::kNoSocket;
  if (!ssl_handshake(rt, net, s, host)) {
    platform::socket_close(s);
    return platform::kNoSocket;
  }
  return s;
}

Socket net_listen(int port) {
  if (port < 0 || port > 65535) return platform::kNoSocket;
  return platform::socket_listen(static_cast<uint16_t>(port));
}

Socket net_accept(ConsoleRuntime& rt, NetState& net, Socket listening) {
  for (;;) {
    const Socket s = platform::socket_accept(listening);
    if (s >= 0) return s;
    if (net_wait(rt, net, listening, SocketWait::Readable, kUnlimitedPieceMs) < 0) return platform::kNoSocket;
  }
}

void net_close(NetState& net, Socket socket) {
  if (socket < 0) return;
  // The closing message goes out before the socket does.
  ssl_shutdown(net, socket);
  platform::socket_close(socket);
}

long net_send(ConsoleRuntime& rt, NetState& net, Socket socket, const void* data, size_t length) {
  if (ssl_session(net, socket)) return ssl_write(rt, net, socket, data, static_cast<int>(length));
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  // A slow peer takes a long text in several pieces; none of it is dropped.
  while (sent < length) {
    const long n = platform::socket_send(socket, bytes + sent, length - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n == platform::kSocketWouldBlock) {
      if (net_wait(rt, net, socket, SocketWait::Writable, net.idle_limit_ms) != 1) break;
    } else {
      break;
    }
  }
  return sent > 0 || length == 0 ? static_cast<long>(sent) : platform::kSocketError;
}

long net_receive(ConsoleRuntime& rt, NetState& net, Socket socket, void* buffer, size_t size) {
  if (ssl_session(net, socket)) return ssl_read(rt, net, socket, buffer, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
  for (;;) {
    const long n = platform::socket_receive(socket, buffer, size);
    if (n != platform::kSocketWouldBlock) return n;
    if (net_wait(rt, net, socket, SocketWait::Readable, net.idle_limit_ms) != 1) return platform::kSocketError;
  }
}

bool net_readable(ConsoleRuntime& rt, NetState& net, Socket socket) {
  if (ssl_pending(net, socket)) return true;
  const bool ready = platform::socket_wait(socket, SocketWait::Readable, 0) == 1;
  pump_all_messages(rt);
  return ready;
}

bool net_write_raw(ConsoleRuntime& rt, NetState& net, Socket socket, std::string_view text) {
  // Only the whole text counts as sent.
  return !text.empty() && net_send(rt, net, socket, text.data(), text.size()) == static_cast<long>(text.size());
}

bool net_write_line(ConsoleRuntime& rt, NetState& net, Socket socket, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  return net_write_raw(rt, net, socket, line);
}

std::unique_ptr<Connection> conn_create(Socket socket) {
  return std::make_unique<Connection>(socket);
}

void conn_free(std::unique_ptr<Connection>& conn) {
  conn.reset();
}

bool conn_has_data(ConsoleRuntime& rt, NetState& net, Connection* conn) {
  if (!conn) return false;
  if (conn->position < conn->filled) return true;
  return net_readable(rt, net, conn->socket);
}

bool conn_read_byte(ConsoleRuntime& rt, NetState& net, Connection& conn, uint8_t& byte) {
  if (conn.position >= conn.filled) {
    conn.position = 0;
    const long n = net_receive(rt, net, conn.socket, conn.buffer.data(), conn.buffer.size());
    conn.filled = n > 0 ? static_cast<int>(n) : 0;
    if (n <= 0) {
      conn.at_end = true;
      byte = 0;
      return false;
    }
  }
  byte = conn.buffer[conn.position++];
  return true;
}

bool conn_read_line(ConsoleRuntime& rt, NetState& net, Connection& conn, std::string& text, int timeout_s,
                    size_t max_length) {
  text.clear();
  // The idle time is not reset when bytes arrive: the time-out bounds the
  // whole call.
  uint64_t idle_ms = 0;
  const uint64_t limit_ms = timeout_s > 0 ? static_cast<uint64_t>(timeout_s) * 1000 : 0;
  for (;;) {
    if (rt.quitting) return false;
    if (conn.position < conn.filled || conn_has_data(rt, net, &conn)) {
      // The rest of the buffer up to the line end is taken in one step.
      uint8_t byte = 0;
      if (!conn_read_byte(rt, net, conn, byte)) return false;
      if (byte == '\n') {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return true;
      }
      text += static_cast<char>(byte);
      const uint8_t* begin = conn.buffer.data() + conn.position;
      const uint8_t* end = conn.buffer.data() + conn.filled;
      const uint8_t* stop = std::find(begin, end, static_cast<uint8_t>('\n'));
      text.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
      conn.position += static_cast<int>(stop - begin);
      if (max_length != 0 && text.size() > max_length) return false;
      continue;
    }
    // One wait for the rest of the allowed idle time (in pieces when there
    // is no limit); it returns as soon as bytes come.
    const uint64_t before = real_now_ms();
    const int wait_ms = limit_ms != 0 ? static_cast<int>(limit_ms - idle_ms) + kSliceMs : kUnlimitedPieceMs;
    if (net_wait(rt, net, conn.socket, SocketWait::Readable, wait_ms) < 0) return false;
    idle_ms += real_now_ms() - before;
    if (limit_ms != 0 && idle_ms > limit_ms) return false;
  }
}

void ssl_init(ConsoleRuntime& rt, NetState& net) {
  if (net.ssl_initialised) return;
  net.ssl_initialised = true;
  // A private server's own certificate authority, trusted besides the
  // system's store.
  const std::string extra = read_config_value(rt.config, "CANTORIA", "CERTIFICADOEXTRA");
  net.extra_ca_file = extra.empty() ? std::string() : to_native_path(rt.config, extra);
}

bool ssl_handshake(ConsoleRuntime& rt, NetState& net, Socket socket, std::string_view host) {
  ssl_init(rt, net);
  ssl_shutdown(net, socket);  // a socket number used again is a new connection
  std::unique_ptr<platform::TlsChannel> channel =
      net.make_tls ? net.make_tls(net.extra_ca_file) : platform::make_tls_channel(net.extra_ca_file);
  if (!channel) return false;
  channel->inicializassl();
  channel->criacontextossl();
  const std::string name(host);
  channel->criasocketssl(name.c_str());
  channel->conectassl(socket);
  for (;;) {
    if (channel->tentaconectar() > 0) {
      net.tls.push_back(TlsSession{socket, std::move(channel)});
      return true;
    }
    const int code = channel->obtemerrossl();
    const bool repeat = code == platform::kTlsWantRead || code == platform::kTlsWantWrite;
    const SocketWait what = code == platform::kTlsWantWrite ? SocketWait::Writable : SocketWait::Readable;
    if (!repeat || net_wait(rt, net, socket, what, net.connect_limit_ms) != 1) return false;
  }
}

platform::TlsChannel* ssl_session(NetState& net, Socket socket) {
  if (socket < 0) return nullptr;
  const auto it = session_of(net, socket);
  return it == net.tls.end() ? nullptr : it->channel.get();
}

int ssl_read(ConsoleRuntime& rt, NetState& net, Socket socket, void* buffer, int size) {
  for (;;) {
    // Looked up anew after every wait: the wait may have run code that
    // closed connections.
    platform::TlsChannel* tls = ssl_session(net, socket);
    if (!tls) return -1;
    const int n = tls->lessl(buffer, size);
    const int code = tls->obtemerrossl();
    switch (code) {
      case platform::kTlsOk:
        return n;
      case platform::kTlsWantRead:
      case platform::kTlsWantWrite:
        if (!wait_for_channel(rt, net, socket, code, net.idle_limit_ms)) return -1;
        break;
      case platform::kTlsClosed:
        return 0;  // the peer ended the connection, as a plain receive tells it
      case platform::kTlsSyscall:
        return -1;
      default:
        console_write(rt, "Erro SSL: " + std::to_string(code) + "\r\n");
        return -1;
    }
  }
}

int ssl_write(ConsoleRuntime& rt, NetState& net, Socket socket, const void* data, int length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  int written = 0;
  while (written < length) {
    platform::TlsChannel* tls = ssl_session(net, socket);
    if (!tls) break;
    const int r = tls->escrevessl(bytes + written, length - written);
    const int code = tls->obtemerrossl();
    if (code == platform::kTlsOk && r > 0) {
      written += r;
    } else if (code == platform::kTlsWantRead || code == platform::kTlsWantWrite) {
      if (!wait_for_channel(rt, net, socket, code, net.idle_limit_ms)) break;
    } else {
      break;
    }
  }
  // A text sent only in part is a failed send: the peer would take the
  // part for the whole.
  return written == length ? written : -1;
}

bool ssl_pending(NetState& net, Socket socket) {
  platform::TlsChannel* tls = ssl_session(net, socket);
  return tls && tls->temdadossl() != 0;
}

void ssl_shutdown(NetState& net, Socket socket) {
  const auto it = session_of(net, socket);
  if (it == net.tls.end()) return;
  std::unique_ptr<platform::TlsChannel> channel = std::move(it->channel);
  net.tls.erase(it);
  if (channel) channel->desligassl();
}

}  // namespace cantoria::net
