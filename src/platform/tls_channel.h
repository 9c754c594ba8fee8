// The SSL channel's library: one encrypted connection at a time over a
// connected TCP socket, offered as the ten calls the socket layer was built
// around. Behind it on Linux is OpenSSL; the Windows build gives the same
// calls. Certificates are always checked against the system's store (and an
// extra CA file when the user names one) and the host name is matched and
// sent (SNI): a peer that fails the check fails the handshake. Nothing
// turns the check off.
#pragma once

#include <memory>
#include <string>

namespace cantoria::platform {

// Status codes of obtemerrossl.
inline constexpr int kTlsOk = 0;
inline constexpr int kTlsWantRead = 2;   // repeat once more data has come
inline constexpr int kTlsWantWrite = 3;  // repeat once data can be sent
inline constexpr int kTlsSyscall = 5;    // the connection ended under the channel
inline constexpr int kTlsClosed = 6;     // the peer ended the SSL connection

class TlsChannel {
 public:
  virtual ~TlsChannel() = default;
  virtual void inicializassl() = 0;
  virtual void criacontextossl() = 0;
  // Prepares a new connection for host (an earlier one is dropped).
  virtual void criasocketssl(const char* host) = 0;
  virtual void conectassl(int socket) = 0;
  // Above 0 once established; otherwise obtemerrossl tells whether to
  // repeat (2 or 3: the socket does not block) or that it failed.
  virtual int tentaconectar() = 0;
  virtual int lessl(void* buffer, int size) = 0;
  virtual int escrevessl(const void* data, int length) = 0;
  virtual int obtemerrossl() = 0;
  virtual int temdadossl() = 0;
  virtual void desligassl() = 0;
};

// The system's channel. extra_ca_file (native path, may be empty) is trusted
// besides the system store.
std::unique_ptr<TlsChannel> make_tls_channel(const std::string& extra_ca_file);

}  // namespace cantoria::platform
