// The SSL channel on Schannel, the system's own TLS: certificates are
// checked against the system's store and the host name by the system
// itself (automatic validation), so the Windows build carries no TLS
// library to keep patched. The socket never blocks: every step that needs
// the network reports "want read" or "want write" as the other system's
// channel does, and is repeated.
#define SECURITY_WIN32
#include <windows.h>
#include <winsock2.h>
// After windows.h, which they need.
#include <schannel.h>
#include <security.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tls_channel.h"
#include "platform/win32/win_text.h"

namespace cantoria::platform {
namespace {

constexpr int kTlsFailed = 1;
constexpr size_t kReceiveBlock = 16 * 1024 + 512;

class SchannelChannel final : public TlsChannel {
 public:
  explicit SchannelChannel(std::string extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}
  ~SchannelChannel() override {
    drop_connection();
    if (have_credentials_) FreeCredentialsHandle(&credentials_);
  }

  void inicializassl() override {}

  void criacontextossl() override {
    if (have_credentials_) return;
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // The system checks the chain and the name; no client certificate.
    cred.dwFlags = SCH_CRED_AUTO_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry{};
    have_credentials_ =
        AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                  &cred, nullptr, nullptr, &credentials_, &expiry) == SEC_E_OK;
  }

  void criasocketssl(const char* host) override {
    drop_connection();
    last_error_ = kTlsFailed;
    if (!have_credentials_ || !host || !*host) return;
    host_ = win::widen(host);
    prepared_ = true;
  }

  void conectassl(int socket) override {
    if (prepared_) socket_ = static_cast<SOCKET>(static_cast<uint32_t>(socket));
  }

  int tentaconectar() override {
    if (!prepared_ || socket_ == INVALID_SOCKET) return fail();
    if (established_) return ok(1);
    for (;;) {
      if (!flush()) return last_error_ == kTlsWantWrite ? -1 : fail();
      if (handshake_done_) {
        established_ = true;
        return ok(1);
      }
      if (!started_ || need_input_) {
        if (started_ && !receive()) return -1;
      }
      if (!handshake_step()) return -1;
    }
  }

  int lessl(void* buffer, int size) override {
    if (!established_) return fail();
    if (size <= 0) return ok(0);
    while (plain_.empty()) {
      if (peer_closed_) {
        last_error_ = kTlsClosed;
        return 0;
      }
      if (!decrypt()) {
        if (last_error_ == kTlsClosed) return 0;
        if (last_error_ != kTlsWantRead) return -1;
        if (!receive()) return last_error_ == kTlsClosed ? 0 : -1;
      }
    }
    const size_t n = plain_.size() < static_cast<size_t>(size) ? plain_.size() : static_cast<size_t>(size);
    std::memcpy(buffer, plain_.data(), n);
    plain_.erase(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(n));
    return ok(static_cast<int>(n));
  }

  int escrevessl(const void* data, int length) override {
    if (!established_) return fail();
    if (length <= 0) return ok(0);
    // What an earlier call encrypted goes out first.
    if (!flush()) return last_error_ == kTlsWantWrite ? -1 : fail();
    const size_t n = length < static_cast<int>(sizes_.cbMaximumMessage) ? static_cast<size_t>(length)
                                                                        : sizes_.cbMaximumMessage;
    std::vector<char> message(sizes_.cbHeader + n + sizes_.cbTrailer);
    std::memcpy(message.data() + sizes_.cbHeader, data, n);
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, message.data()},
        {static_cast<unsigned long>(n), SECBUFFER_DATA, message.data() + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, message.data() + sizes_.cbHeader + n},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return fail();
    const size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    out_.insert(out_.end(), message.begin(), message.begin() + static_cast<std::ptrdiff_t>(total));
    // Taken: the record is sent now or by the next call.
    flush();
    return ok(static_cast<int>(n));
  }

  int obtemerrossl() override { return last_error_; }

  int temdadossl() override { return static_cast<int>(plain_.size()); }

  void desligassl() override {
    if (established_) {
      DWORD token = SCHANNEL_SHUTDOWN;
      SecBuffer in{sizeof token, SECBUFFER_TOKEN, &token};
      SecBufferDesc in_desc{SECBUFFER_VERSION, 1, &in};
      if (ApplyControlToken(&context_, &in_desc) == SEC_E_OK) {
        SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
        SecBufferDesc out_desc{SECBUFFER_VERSION, 1, &out};
        unsigned long attributes = 0;
        TimeStamp expiry{};
        InitializeSecurityContextW(&credentials_, &context_, nullptr, request_flags(), 0, 0, nullptr, 0,
                                   nullptr, &out_desc, &attributes, &expiry);
        if (out.pvBuffer) {
          // One attempt: the socket does not block.
          ::send(socket_, static_cast<const char*>(out.pvBuffer), static_cast<int>(out.cbBuffer), 0);
          FreeContextBuffer(out.pvBuffer);
        }
      }
    }
    drop_connection();
  }

 private:
  static unsigned long request_flags() {
    return ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
           ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;
  }

  int ok(int r) {
    last_error_ = kTlsOk;
    return r;
  }
  int fail() {
    last_error_ = kTlsFailed;
    return -1;
  }

  // Sends what waits; false with want-write when the socket is full.
  bool flush() {
    while (!out_.empty()) {
      const int n = ::send(socket_, out_.data(), static_cast<int>(out_.size()), 0);
      if (n > 0) {
        out_.erase(out_.begin(), out_.begin() + n);
        continue;
      }
      last_error_ = n < 0 && WSAGetLastError() == WSAEWOULDBLOCK ? kTlsWantWrite : kTlsSyscall;
      return false;
    }
    return true;
  }

  // Takes what the socket has; false with want-read, or the end.
  bool receive() {
    char block[kReceiveBlock];
    const int n = ::recv(socket_, block, sizeof block, 0);
    if (n > 0) {
      in_.insert(in_.end(), block, block + n);
      need_input_ = false;
      return true;
    }
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
      last_error_ = kTlsWantRead;
      return false;
    }
    last_error_ = kTlsSyscall;
    return false;
  }

  // One call of the handshake; false with the reason in last_error_.
  bool handshake_step() {
    SecBuffer in[2] = {
        {static_cast<unsigned long>(in_.size()), SECBUFFER_TOKEN, in_.empty() ? nullptr : in_.data()},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc out_desc{SECBUFFER_VERSION, 1, &out};
    unsigned long attributes = 0;
    TimeStamp expiry{};
    const SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials_, started_ ? &context_ : nullptr, started_ ? nullptr : host_.data(), request_flags(), 0,
        0, started_ ? &in_desc : nullptr, 0, started_ ? nullptr : &context_, &out_desc, &attributes, &expiry);
    if (!started_ && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) {
      started_ = true;
      have_context_ = true;
    }
    if (out.pvBuffer) {
      const char* token = static_cast<const char*>(out.pvBuffer);
      out_.insert(out_.end(), token, token + out.cbBuffer);
      FreeContextBuffer(out.pvBuffer);
    }
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      need_input_ = true;
      last_error_ = kTlsWantRead;
      return true;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
      last_error_ = kTlsFailed;  // among them a certificate or name that fails the check
      return false;
    }
    keep_extra(in[1]);
    if (status == SEC_I_CONTINUE_NEEDED) {
      need_input_ = in_.empty();
      return true;
    }
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      last_error_ = kTlsFailed;
      return false;
    }
    handshake_done_ = true;
    return true;
  }

  // Bytes the last call did not use stay for the next.
  void keep_extra(const SecBuffer& extra) {
    if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= in_.size())
      in_.erase(in_.begin(), in_.end() - extra.cbBuffer);
    else
      in_.clear();
  }

  // Decrypts one record of what has come; false with want-read when more
  // is needed.
  bool decrypt() {
    if (in_.empty()) {
      last_error_ = kTlsWantRead;
      return false;
    }
    SecBuffer buffers[4] = {{static_cast<unsigned long>(in_.size()), SECBUFFER_DATA, in_.data()},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      last_error_ = kTlsWantRead;
      return false;
    }
    if (status == SEC_I_CONTEXT_EXPIRED) {
      peer_closed_ = true;
      last_error_ = kTlsClosed;
      return false;
    }
    if (status != SEC_E_OK) {
      last_error_ = kTlsFailed;
      return false;
    }
    std::vector<char> extra;
    for (const SecBuffer& b : buffers) {
      if (b.BufferType == SECBUFFER_DATA) {
        const char* p = static_cast<const char*>(b.pvBuffer);
        plain_.insert(plain_.end(), p, p + b.cbBuffer);
      } else if (b.BufferType == SECBUFFER_EXTRA) {
        const char* p = static_cast<const char*>(b.pvBuffer);
        extra.assign(p, p + b.cbBuffer);
      }
    }
    in_ = std::move(extra);
    last_error_ = kTlsOk;
    return true;
  }

  void drop_connection() {
    if (have_context_) DeleteSecurityContext(&context_);
    have_context_ = started_ = prepared_ = established_ = handshake_done_ = need_input_ = peer_closed_ =
        false;
    socket_ = INVALID_SOCKET;
    in_.clear();
    out_.clear();
    plain_.clear();
  }

  std::string extra_ca_file_;  // the system's store alone decides here
  CredHandle credentials_{};
  bool have_credentials_ = false;
  CtxtHandle context_{};
  bool have_context_ = false;
  bool prepared_ = false, started_ = false, handshake_done_ = false, established_ = false;
  bool need_input_ = false, peer_closed_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::wstring host_;
  SOCKET socket_ = INVALID_SOCKET;
  std::vector<char> in_, out_, plain_;
  int last_error_ = 0;
};

}  // namespace

std::unique_ptr<TlsChannel> make_tls_channel(const std::string& extra_ca_file) {
  return std::make_unique<SchannelChannel>(extra_ca_file);
}

}  // namespace cantoria::platform
