#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sockets.h"

namespace cantoria::platform {
namespace {

bool make_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int new_stream_socket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return -1;
  if (!make_non_blocking(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool bind_any(int fd, uint16_t port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

bool socket_address(Socket socket, bool peer, uint32_t& address) {
  sockaddr_in where{};
  socklen_t size = sizeof where;
  auto* raw = reinterpret_cast<sockaddr*>(&where);
  const int r = peer ? ::getpeername(socket, raw, &size) : ::getsockname(socket, raw, &size);
  if (r != 0 || where.sin_family != AF_INET) return false;
  address = where.sin_addr.s_addr;
  return true;
}

}  // namespace

bool sockets_start() {
  return true;
}

void sockets_stop() {}

uint32_t socket_resolve(std::string_view host, bool digits_are_address) {
  // The text may hold a zero byte or be unterminated: copy it first.
  const std::string name(host.substr(0, host.find('\0')));
  if (name.empty()) return 0;
  if (digits_are_address && name[0] >= '0' && name[0] <= '9') {
    in_addr parsed{};
    return inet_aton(name.c_str(), &parsed) ? parsed.s_addr : 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
  uint32_t address = 0;
  for (addrinfo* a = found; a && address == 0; a = a->ai_next)
    if (a->ai_family == AF_INET) address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

std::string socket_dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

Socket socket_connect_begin(uint32_t address, uint16_t port) {
  const int fd = new_stream_socket();
  if (fd < 0) return kNoSocket;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = address;
  remote.sin_port = htons(port);
  if (!bind_any(fd, 0) ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
    ::close(fd);
    return kNoSocket;
  }
  // Lines of a text protocol go out as they are written.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

int socket_connect_error(Socket socket) {
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno != 0 ? errno : EIO;
  return error;
}

Socket socket_listen(uint16_t port) {
  const int fd = new_stream_socket();
  if (fd < 0) return kNoSocket;
  // A server started again right after its last client left must not find
  // the port still taken by the old connection's wait state.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (!bind_any(fd, port) || ::listen(fd, 3) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  return fd;
}

Socket socket_accept(Socket listening) {
  if (listening < 0) return kNoSocket;
  const int fd = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return kNoSocket;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

void socket_close(Socket socket) {
  if (socket >= 0) ::close(socket);
}

int socket_wait(Socket socket, SocketWait what, int timeout_ms) {
  if (socket < 0) return -1;
  pollfd p{};
  p.fd = socket;
  p.events = what == SocketWait::Readable ? POLLIN : POLLOUT;
  const int r = ::poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if (p.revents & POLLNVAL) return -1;
  return 1;
}

long socket_send(Socket socket, const void* data, size_t length) {
  if (socket < 0) return kSocketError;
  const ssize_t n = ::send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kSocketWouldBlock;
  return kSocketError;
}

long socket_receive(Socket socket, void* buffer, size_t size) {
  if (socket < 0) return kSocketError;
  const ssize_t n = ::recv(socket, buffer, size, MSG_DONTWAIT);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kSocketWouldBlock;
  return kSocketError;
}

bool socket_local_address(Socket socket, uint32_t& address) {
  return socket >= 0 && socket_address(socket, false, address);
}

bool socket_peer_address(Socket socket, uint32_t& address) {
  return socket >= 0 && socket_address(socket, true, address);
}

int socket_local_port(Socket socket) {
  sockaddr_in where{};
  socklen_t size = sizeof where;
  if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&where), &size) != 0) return -1;
  return ntohs(where.sin_port);
}

}  // namespace cantoria::platform
