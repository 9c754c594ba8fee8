/*
 * Converts between Windows-1252 and UTF-8 with the tables and decoder of encoding.h, and tests
 * whether text is UTF-8. Conversion to UTF-8 goes byte by byte; conversion back goes sequence by
 * sequence.
 */
#include "text/encoding.h"

namespace cantoria {

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Code point 0xE3 gives 0xC0 | (0xE3 >> 6) = 0xC3, then 0x80 | (0xE3 & 0x3F) = 0xA3.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  // Each byte, including the five undefined ones mapped to C1 controls, becomes one code point, so
  // utf8_to_cp1252 brings every byte back. The reserve adds a quarter as room for multi-byte
  // forms.
  for (char c : text) append_utf8(out, cp1252_to_unicode(static_cast<uint8_t>(c)));
  return out;
}

std::string utf8_to_cp1252(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    const size_t len = decode_utf8(text, i, cp);
    // A byte that starts no valid sequence is copied as it stands, and only that byte is skipped,
    // so a lone 0xE3 followed by ASCII survives unchanged.
    if (len == 0) {
      out += text[i];
      ++i;
      continue;
    }
    const int b = unicode_to_cp1252(cp);
    out += b >= 0 ? static_cast<char>(b) : replacement;
    i += len;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    const size_t len = decode_utf8(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

bool looks_like_utf8(std::string_view text) {
  // Pure ASCII is valid UTF-8 but gives false, since it reads the same in both encodings.
  bool high = false;
  for (char c : text) high |= static_cast<uint8_t>(c) >= 0x80;
  return high && is_valid_utf8(text);
}

}  // namespace cantoria
