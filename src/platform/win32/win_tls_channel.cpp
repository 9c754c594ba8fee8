// The SSL channel on Schannel.
#include <windows.h>

#include "platform/tls_channel.h"

namespace cantoria::platform {
namespace {

// Until the Schannel channel exists: every handshake fails, so no
// connection ever goes out unchecked.
class UnavailableChannel final : public TlsChannel {
 public:
  void inicializassl() override {}
  void criacontextossl() override {}
  void criasocketssl(const char*) override {}
  void conectassl(int) override {}
  int tentaconectar() override { return -1; }
  int lessl(void*, int) override { return -1; }
  int escrevessl(const void*, int) override { return -1; }
  int obtemerrossl() override { return 1; }
  int temdadossl() override { return 0; }
  void desligassl() override {}
};

}  // namespace

std::unique_ptr<TlsChannel> make_tls_channel(const std::string&) {
  return std::make_unique<UnavailableChannel>();
}

}  // namespace cantoria::platform
