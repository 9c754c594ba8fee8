// Windows-1252 <-> UTF-8. Script values are Windows-1252; UTF-8 appears only
// at the edges (fonts, clipboard, file names, terminals, web pages).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

// Unicode code point of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 controls of the
// same value, so every byte round-trips.
uint32_t cp1252_to_unicode(uint8_t byte);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int unicode_to_cp1252(uint32_t code_point);

std::string cp1252_to_utf8(std::string_view text);

// Converts UTF-8 to Windows-1252. A character the code page cannot hold
// becomes `replacement`; a byte that is not part of valid UTF-8 is taken as
// a Windows-1252 byte itself (so text that was never UTF-8 survives).
std::string utf8_to_cp1252(std::string_view text, char replacement = '?');

bool is_valid_utf8(std::string_view text);

// True when the text holds a byte >= 0x80 and is valid UTF-8.
bool looks_like_utf8(std::string_view text);

}  // namespace cantoria
