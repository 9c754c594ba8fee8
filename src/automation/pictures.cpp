/*
 * Turns a JPEG into a 24-bit bottom-up BMP and shows pictures on the console. jpeg_to_bmp decodes
 * with the platform JPEG reader, builds the 54-byte header little-endian with put16 and put32, and
 * writes each row swapped to blue-green-red and padded to four bytes. show_picture_file drops the
 * current picture first, converts a JPEG that exists into a private temporary BMP, loads and shows
 * the result at the given position, and removes the temporary file afterwards.
 */
#include "automation/pictures.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "config/script_files.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"
#include "platform/jpeg.h"
#include "text/cp1252.h"

namespace cantoria {
namespace {

// Little-endian, low byte first, as BMP headers store numbers.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

bool is_jpeg_name(std::string_view name) {
  // Upper-cased so that ".jpg", ".Jpeg" and similar endings all match.
  const std::string upper = text::upper_high_range(name);
  auto ends = [&](std::string_view s) {
    return upper.size() >= s.size() && upper.compare(upper.size() - s.size(), s.size(), s) == 0;
  };
  return ends(".JPG") || ends(".JPEG");
}

}  // namespace

bool jpeg_to_bmp(const std::string& source, const std::string& target) {
  // Removed first so a failed decode leaves no old target behind.
  platform::remove_file(target);
  platform::RgbImage image;
  std::string error;
  if (!platform::decode_jpeg_file(source, image, error)) return false;
  // Rows are padded to a multiple of four bytes: width 5 takes 15 bytes, and (15 + 3) & ~3 gives
  // 16.
  const uint32_t row = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t pixels = row * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> header;
  header.reserve(54);
  header.push_back('B');
  header.push_back('M');
  put32(header, 54 + pixels);  // file size
  put32(header, 0);            // reserved
  put32(header, 54);           // where the pixels start
  put32(header, 40);           // information header size
  put32(header, static_cast<uint32_t>(image.width));
  put32(header, static_cast<uint32_t>(image.height));  // positive: bottom row first
  put16(header, 1);                                    // planes
  put16(header, 24);                                   // bits per pixel
  put32(header, 0);                                    // no compression
  put32(header, pixels);
  put32(header, 2835);  // 72 dots per inch
  put32(header, 2835);
  put32(header, 0);
  put32(header, 0);

  std::FILE* out = platform::open_file(target, "wb");
  if (!out) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
  // Padding bytes past width*3 stay zero, since only the pixel bytes are rewritten for each row.
  std::vector<uint8_t> line(row, 0);
  // Source rows run top-down, so the last row is written first; a failed write stops the loop.
  for (int y = image.height - 1; ok && y >= 0; --y) {
    const uint8_t* rgb = image.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
    for (int x = 0; x < image.width; ++x) {  // BMP keeps blue, green, red
      line[x * 3] = rgb[x * 3 + 2];
      line[x * 3 + 1] = rgb[x * 3 + 1];
      line[x * 3 + 2] = rgb[x * 3];
    }
    ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
  }
  // The close result counts too, and any failure removes the partial target.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) platform::remove_file(target);
  return ok;
}

bool show_picture_file(ConsoleRuntime& rt, std::string_view windows_path, int x, int y) {
  console_remove_bitmap(rt);
  const std::string_view name = text::trim(windows_path);
  // An empty name only clears the picture and counts as success.
  if (name.empty()) return true;
  std::string file = to_native_path(rt.config, name);
  std::string temporary;
  // A JPEG name whose file is missing is passed to the loader unchanged, which then decides.
  if (is_jpeg_name(name) && platform::is_file(file)) {
    temporary = platform::create_private_temp_file(".bmp");
    if (temporary.empty()) return false;
    if (!jpeg_to_bmp(file, temporary)) {
      platform::remove_file(temporary);
      return false;
    }
    file = temporary;
  }
  const bool loaded = console_load_bitmap(rt, file);
  if (loaded) console_show_bitmap(rt, x, y);
  // The temporary BMP is removed whether or not loading succeeded.
  if (!temporary.empty()) platform::remove_file(temporary);
  return loaded;
}

}  // namespace cantoria
