// Windows-1252 <-> UTF-8. Script values are Windows-1252; UTF-8 appears only
// at the edges (fonts, clipboard, file names, terminals, web pages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

namespace encoding_detail {

// 0x80..0x9F of Windows-1252; 0 marks the undefined bytes.
inline constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace encoding_detail

// Unicode code point of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 controls of the
// same value, so every byte round-trips.
constexpr uint32_t cp1252_to_unicode(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    const uint16_t cp = encoding_detail::kHigh[byte - 0x80];
    return cp ? cp : byte;
  }
  return byte;
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
constexpr int unicode_to_cp1252(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (encoding_detail::kHigh[i] == cp) return 0x80 + i;
    if (encoding_detail::kHigh[i] == 0 && cp == static_cast<uint32_t>(0x80 + i)) return 0x80 + i;
  }
  return -1;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void append_utf8(std::string& out, uint32_t cp);

// Decodes the UTF-8 sequence at text[i]: its length, or 0 when it is not
// valid UTF-8 (cut, overlong, a surrogate or past U+10FFFF).
constexpr size_t decode_utf8(std::string_view text, size_t i, uint32_t& cp) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  size_t len = 0;
  uint32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::string cp1252_to_utf8(std::string_view text);

// Converts UTF-8 to Windows-1252. A character the code page cannot hold
// becomes `replacement`; a byte that is not part of valid UTF-8 is taken as
// a Windows-1252 byte itself (so text that was never UTF-8 survives).
std::string utf8_to_cp1252(std::string_view text, char replacement = '?');

bool is_valid_utf8(std::string_view text);

// True when the text holds a byte >= 0x80 and is valid UTF-8.
bool looks_like_utf8(std::string_view text);

}  // namespace cantoria
