// TCP over IPv4, offered next to the other services of the operating system
// so that nothing above the platform layer talks to the socket interface
// itself. Every socket handed out here is non-blocking: the callers wait for
// readiness with socket_wait in short slices and handle the window's events
// between them, so no call below ever holds the program still.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria::platform {

using Socket = int32_t;
inline constexpr Socket kNoSocket = -1;

// Results of socket_send and socket_receive besides a byte count.
inline constexpr long kSocketWouldBlock = -2;  // nothing can move now; wait and retry
inline constexpr long kSocketError = -1;

enum class SocketWait { Readable, Writable };

// The socket library of the system; nothing to do on POSIX, counted on
// systems where it must be started.
bool sockets_start();
void sockets_stop();

// An IPv4 address in network order, 0 when none. With digits_are_address,
// text that begins with a digit is taken as a dotted address and never
// looked up; without it every text goes to the name lookup.
uint32_t socket_resolve(std::string_view host, bool digits_are_address = true);
// "a.b.c.d" of an address in network order.
std::string socket_dotted(uint32_t address);

// Starts a connection to address:port from any local address. The socket
// is returned at once; socket_wait(Writable) tells when the attempt is over
// and socket_connect_error what came of it.
Socket socket_connect_begin(uint32_t address, uint16_t port);
// 0 when the connection is established, else the system's error number.
int socket_connect_error(Socket socket);

// A socket listening on any local address (backlog 3), or kNoSocket.
Socket socket_listen(uint16_t port);
// A waiting client's socket, kNoSocket when none is waiting (or on error).
Socket socket_accept(Socket listening);

void socket_close(Socket socket);

// 1 when ready (readable includes the end of the stream and errors), 0 when
// timeout_ms passed first, -1 when the socket cannot be waited on.
int socket_wait(Socket socket, SocketWait what, int timeout_ms);

// Bytes moved (0 from receive: the peer has closed), kSocketWouldBlock or
// kSocketError. A send to a peer that has gone is an error, never a signal.
long socket_send(Socket socket, const void* data, size_t length);
long socket_receive(Socket socket, void* buffer, size_t size);

// The local or the peer's address of a connected socket, in network order.
bool socket_local_address(Socket socket, uint32_t& address);
bool socket_peer_address(Socket socket, uint32_t& address);
// The local port of a bound socket (tests listen on port 0).
int socket_local_port(Socket socket);

}  // namespace cantoria::platform
