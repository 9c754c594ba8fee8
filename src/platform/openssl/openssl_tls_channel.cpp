#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <climits>
#include <string>

#include "platform/tls_channel.h"

namespace cantoria::platform {
namespace {

bool is_ip_literal(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

class OpenSslChannel final : public TlsChannel {
 public:
  explicit OpenSslChannel(std::string extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}
  ~OpenSslChannel() override {
    drop_connection();
    if (context_) SSL_CTX_free(context_);
  }

  void inicializassl() override { OPENSSL_init_ssl(0, nullptr); }

  void criacontextossl() override {
    if (context_) return;
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) return;
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context_);
    if (!extra_ca_file_.empty()) SSL_CTX_load_verify_locations(context_, extra_ca_file_.c_str(), nullptr);
    // Web servers often close without the closing message; the stream's end
    // is then an ordinary end (the downloader checks the length itself).
    SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  }

  void criasocketssl(const char* host) override {
    drop_connection();
    last_error_ = 1;
    if (!context_ || !host) return;
    ssl_ = SSL_new(context_);
    if (!ssl_) return;
    const std::string name(host);
    if (is_ip_literal(name)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), name.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl_, name.c_str());
      SSL_set1_host(ssl_, name.c_str());
    }
    X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl_), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  }

  void conectassl(int socket) override {
    if (ssl_) SSL_set_fd(ssl_, socket);
  }

  int tentaconectar() override {
    if (!ssl_) {
      last_error_ = SSL_ERROR_SSL;
      return -1;
    }
    ERR_clear_error();
    const int r = SSL_connect(ssl_);
    last_error_ = r > 0 ? kTlsOk : SSL_get_error(ssl_, r);
    return r;
  }

  int lessl(void* buffer, int size) override {
    if (!ssl_ || size <= 0) {
      last_error_ = ssl_ ? kTlsOk : SSL_ERROR_SSL;
      return ssl_ ? 0 : -1;
    }
    ERR_clear_error();
    const int r = SSL_read(ssl_, buffer, size);
    last_error_ = r > 0 ? kTlsOk : SSL_get_error(ssl_, r);
    return r;
  }

  int escrevessl(const void* data, int length) override {
    if (!ssl_ || length <= 0) {
      last_error_ = ssl_ ? kTlsOk : SSL_ERROR_SSL;
      return ssl_ ? 0 : -1;
    }
    ERR_clear_error();
    const int r = SSL_write(ssl_, data, length);
    last_error_ = r > 0 ? kTlsOk : SSL_get_error(ssl_, r);
    return r;
  }

  int obtemerrossl() override { return last_error_; }

  int temdadossl() override { return ssl_ ? SSL_pending(ssl_) : 0; }

  void desligassl() override {
    if (ssl_) SSL_shutdown(ssl_);  // one attempt: the socket does not block
    drop_connection();
  }

 private:
  void drop_connection() {
    if (ssl_) SSL_free(ssl_);
    ssl_ = nullptr;
  }

  std::string extra_ca_file_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  int last_error_ = 0;
};

}  // namespace

std::unique_ptr<TlsChannel> make_tls_channel(const std::string& extra_ca_file) {
  return std::make_unique<OpenSslChannel>(extra_ca_file);
}

}  // namespace cantoria::platform
