// TCP over IPv4 on Winsock. Socket handles of this system fit the seam's
// 32-bit number on the 32-bit build; every socket is made non-blocking.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "platform/sockets.h"

namespace cantoria::platform {
namespace {

// The library is started once for the whole program, when this file is
// linked in, so no call here can come before it; sockets_start and
// sockets_stop only say whether it is there.
struct WinsockLoad {
  bool ready = false;
  WinsockLoad() {
    WSADATA data{};
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockLoad() {
    if (ready) WSACleanup();
  }
};
const WinsockLoad winsock;

SOCKET native(Socket s) {
  return static_cast<SOCKET>(static_cast<uint32_t>(s));
}

Socket ours(SOCKET s) {
  return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

bool make_nonblocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

SOCKET new_stream_socket() {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  // Other programs this one starts must not inherit it.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  if (!make_nonblocking(s)) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

bool bind_any(SOCKET s, uint16_t port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  return ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

bool socket_address(Socket socket, bool peer, uint32_t& address) {
  sockaddr_in where{};
  int size = sizeof where;
  auto* raw = reinterpret_cast<sockaddr*>(&where);
  const int r = peer ? getpeername(native(socket), raw, &size) : getsockname(native(socket), raw, &size);
  if (r != 0 || where.sin_family != AF_INET) return false;
  address = where.sin_addr.s_addr;
  return true;
}

void no_delay(SOCKET s) {
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

}  // namespace

bool sockets_start() {
  return winsock.ready;
}

void sockets_stop() {}

uint32_t socket_resolve(std::string_view host, bool digits_are_address) {
  const std::string name(host.substr(0, host.find('\0')));
  if (name.empty()) return 0;
  if (digits_are_address && name[0] >= '0' && name[0] <= '9') {
    in_addr parsed{};
    return inet_pton(AF_INET, name.c_str(), &parsed) == 1 ? parsed.s_addr : 0;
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
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

Socket socket_connect_begin(uint32_t address, uint16_t port) {
  const SOCKET s = new_stream_socket();
  if (s == INVALID_SOCKET) return kNoSocket;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = address;
  remote.sin_port = htons(port);
  if (!bind_any(s, 0) || (::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
                          WSAGetLastError() != WSAEWOULDBLOCK)) {
    closesocket(s);
    return kNoSocket;
  }
  // Lines of a text protocol go out as they are written.
  no_delay(s);
  return ours(s);
}

int socket_connect_error(Socket socket) {
  int error = 0;
  int size = sizeof error;
  if (getsockopt(native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
    const int e = WSAGetLastError();
    return e != 0 ? e : WSAENOTSOCK;
  }
  return error;
}

Socket socket_listen(uint16_t port) {
  const SOCKET s = new_stream_socket();
  if (s == INVALID_SOCKET) return kNoSocket;
  // Here SO_REUSEADDR would let another program take the port from under
  // us; the exclusive use is the safe form, and a closed connection's wait
  // state does not block a new listener on this system.
  const BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  if (!bind_any(s, port) || ::listen(s, 3) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  return ours(s);
}

Socket socket_accept(Socket listening) {
  if (listening < 0) return kNoSocket;
  const SOCKET s = ::accept(native(listening), nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  if (!make_nonblocking(s)) {
    closesocket(s);
    return kNoSocket;
  }
  no_delay(s);
  return ours(s);
}

void socket_close(Socket socket) {
  if (socket >= 0) closesocket(native(socket));
}

int socket_wait(Socket socket, SocketWait what, int timeout_ms) {
  if (socket < 0) return -1;
  fd_set set, errors;
  FD_ZERO(&set);
  FD_ZERO(&errors);
  FD_SET(native(socket), &set);
  FD_SET(native(socket), &errors);
  timeval limit{};
  if (timeout_ms > 0) {
    limit.tv_sec = timeout_ms / 1000;
    limit.tv_usec = (timeout_ms % 1000) * 1000;
  }
  // A connection that fails shows in the error set, not the writable one.
  const int r = what == SocketWait::Readable ? select(0, &set, nullptr, &errors, &limit)
                                             : select(0, nullptr, &set, &errors, &limit);
  if (r == SOCKET_ERROR) return -1;
  return r > 0 ? 1 : 0;
}

long socket_send(Socket socket, const void* data, size_t length) {
  if (socket < 0) return kSocketError;
  const int chunk = length > 0x10000000 ? 0x10000000 : static_cast<int>(length);
  const int n = ::send(native(socket), static_cast<const char*>(data), chunk, 0);
  if (n >= 0) return n;
  return WSAGetLastError() == WSAEWOULDBLOCK ? kSocketWouldBlock : kSocketError;
}

long socket_receive(Socket socket, void* buffer, size_t size) {
  if (socket < 0) return kSocketError;
  const int chunk = size > 0x10000000 ? 0x10000000 : static_cast<int>(size);
  const int n = ::recv(native(socket), static_cast<char*>(buffer), chunk, 0);
  if (n >= 0) return n;
  return WSAGetLastError() == WSAEWOULDBLOCK ? kSocketWouldBlock : kSocketError;
}

bool socket_local_address(Socket socket, uint32_t& address) {
  return socket >= 0 && socket_address(socket, false, address);
}

bool socket_peer_address(Socket socket, uint32_t& address) {
  return socket >= 0 && socket_address(socket, true, address);
}

int socket_local_port(Socket socket) {
  sockaddr_in where{};
  int size = sizeof where;
  if (socket < 0 || getsockname(native(socket), reinterpret_cast<sockaddr*>(&where), &size) != 0) return -1;
  return ntohs(where.sin_port);
}

}  // namespace cantoria::platform
