// What a browser or the application's script sends the page service: query
// values and watch addresses. The decoded value is always UTF-8 and, once
// escaped, holds no markup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "online.h"
#include "pages.h"

namespace {

// Whether text is well-formed UTF-8.
bool valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vidaria::pages;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string value = decode_query_value(input);
  if (!valid_utf8(value)) __builtin_trap();
  const std::string escaped = html_escape(value);
  if (escaped.find_first_of("<>\"") != std::string::npos) __builtin_trap();
  search_page(value, {});
  const std::string id = video_id_of_watch_address(input);
  if (id.size() > input.size()) __builtin_trap();
  valid_online_id(id);
  return 0;
}
