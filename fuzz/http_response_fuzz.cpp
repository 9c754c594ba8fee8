// A server's status line and headers as the downloader reads them: the
// status code, the headers it acts on, the length, the range and the next
// address; and the same bytes as a chunked body.
#include <cstddef>
#include <algorithm>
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
        case HeaderKind::ContentRange: {
          ContentRange range;
          if (parse_content_range(value, range) &&
              (range.first < 0 || range.last < range.first || (range.total >= 0 && range.last >= range.total)))
            __builtin_trap();
          break;
        }
        case HeaderKind::TransferEncoding:
        case HeaderKind::ETag:
        case HeaderKind::LastModified:
        case HeaderKind::Other:
          break;
      }
    }
    start = end + 1;
  }
  // The same bytes as a chunked body, fed in pieces of every size: the
  // decoded body never outgrows what was fed.
  std::string copy(input);
  ChunkedDecoder decoder;
  size_t at = 0, piece = 1;
  while (at < copy.size() && !decoder.done() && !decoder.failed()) {
    const size_t n = std::min(piece, copy.size() - at);
    if (decoder.feed(reinterpret_cast<uint8_t*>(copy.data()) + at, n) > n) __builtin_trap();
    at += n;
    piece = piece * 3 + 1;
  }
  return 0;
}
