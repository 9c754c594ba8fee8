// JPEG pictures decoded to 8-bit RGB rows, top row first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cantoria::platform {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * 3 bytes per row, no padding
};

// Pictures larger than this are refused before any pixel memory is taken.
inline constexpr int kJpegMaxSide = 16384;
inline constexpr int64_t kJpegMaxPixels = int64_t{16} * 1024 * 1024;

// Decodes the whole file (native path). False with a reason when it cannot
// be opened, is not a JPEG file, is damaged, too large, or in colours
// (CMYK) we do not turn into RGB.
bool decode_jpeg_file(const std::string& path, RgbImage& out, std::string& error);
// The same for a file held in memory.
bool decode_jpeg(std::span<const uint8_t> data, RgbImage& out, std::string& error);

}  // namespace cantoria::platform
