// A server's status line and headers as the downloader reads them: the
// status code, the headers it acts on, the length and the next address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cantoria::net;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  bool first = true;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      const int code = parse_status_code(line);
      if (code < -1 || code > 999) __builtin_trap();
      first = false;
    } else {
      std::string value;
      switch (classify_header(line, value)) {
        case HeaderKind::Location: {
          std::string next;
          if (resolve_location("http://example.org:8080/a/b?c", value, next) &&
              next.find("://") == std::string::npos)
            __builtin_trap();
          break;
        }
        case HeaderKind::ContentLength: {
          int64_t length = -1;
          if (parse_content_length(value, length) && length < 0) __builtin_trap();
          break;
        }
        case HeaderKind::Other:
          break;
      }
    }
    start = end + 1;
  }
  return 0;
}
