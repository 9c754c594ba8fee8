// Addresses as scripts and redirections give them: the parts the
// downloader connects to, and the encoder's output alphabet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cantoria::net;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  HttpAddress parsed;
  if (parse_http_address(input, parsed)) {
    if (parsed.host.empty() || parsed.path.empty() || parsed.path[0] != '/') __builtin_trap();
    // The host and the port come from the authority alone; the fragment is never sent.
    if (parsed.host.find_first_of("/?#:") != std::string::npos) __builtin_trap();
    if (parsed.port_text.find_first_of("/?#") != std::string::npos) __builtin_trap();
    if (parsed.path.find('#') != std::string::npos) __builtin_trap();
    const int port = http_port(parsed);
    if (port != -1 && (port < 1 || port > 65535)) __builtin_trap();
    std::string next;
    resolve_location(input, input.substr(input.size() / 2), next);
  }
  const std::string encoded = percent_encode(input);
  for (const char c : encoded) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
    if (!allowed) __builtin_trap();
  }
  return 0;
}
