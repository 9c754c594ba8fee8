// The picture overlay of the console window: BMP files decoded in memory and
// drawn over the text grid at a pixel position until removed.
//
// The loader takes uncompressed BMP files with the 40-byte information header
// (1, 4, 8, 16, 24 and 32 bits per pixel, and the bit-field masks of 16- and
// 32-bit files). Rows stored top-down (negative height) are decoded as such.
// Everything else is refused before any pixel memory is allocated: files that
// end before their pixels do, other header sizes, compressed data, and sizes
// beyond kBmpMaxSide per side or kBmpMaxPixels in all.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/platform.h"

namespace cantoria {

struct ConsoleRuntime;

inline constexpr int kBmpMaxSide = 8192;
inline constexpr int64_t kBmpMaxPixels = int64_t{16} * 1024 * 1024;

enum class BmpStatus : uint8_t {
  Ok,
  CannotOpen,   // the file cannot be opened or read
  Truncated,    // the file ends before its header, colour table or pixels do
  HeaderSize,   // the information header is not 40 bytes long
  Dimensions,   // zero, negative width, or too large
  Unsupported,  // compressed data, bits per pixel or colour count we do not decode
};

// Decodes a whole BMP file held in memory.
BmpStatus decode_bmp(std::span<const uint8_t> file, platform::Picture& out);

// Reads and decodes a BMP file. Only the header and the pixel rows the header
// describes are read, so a lying header never makes us read a huge file.
BmpStatus load_bmp_file(const std::string& path, platform::Picture& out);

// The picture the console shows (one at a time).
struct BitmapOverlay {
  bool loaded = false;
  platform::Picture picture;
  int x = 0, y = 0;  // top-left corner in window pixels
};

}  // namespace cantoria
