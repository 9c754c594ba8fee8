// libjpeg reports errors by calling back, and the callback must not return:
// it jumps back here. Nothing with a destructor lives in the frame of
// decode(), so the jump skips no clean-up; the caller owns the pixels.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "platform/jpeg.h"

namespace cantoria::platform {
namespace {

struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr info) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->jump, 1);
}

// Warnings (a damaged but readable file) are not worth a line on the
// standard error; the picture shows as well as it can.
void on_message(j_common_ptr) {}

// 0 decoded; 1 libjpeg failed (trap->message); 2 too large; 3 colours.
int decode(std::FILE* file, const uint8_t* data, size_t size, jpeg_decompress_struct& info, ErrorTrap& trap,
           RgbImage& out) {
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = on_error;
  trap.manager.output_message = on_message;
  if (setjmp(trap.jump)) return 1;
  jpeg_create_decompress(&info);
  if (file)
    jpeg_stdio_src(&info, file);
  else
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return 3;
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kJpegMaxSide ||
      info.image_height > kJpegMaxSide || int64_t{info.image_width} * info.image_height > kJpegMaxPixels)
    return 2;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) return 3;
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgb.assign(static_cast<size_t>(out.width) * 3 * static_cast<size_t>(out.height), 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row =
        out.rgb.data() + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(out.width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return 0;
}

bool finish(int rc, const ErrorTrap& trap, RgbImage& out, std::string& error) {
  switch (rc) {
    case 0:
      return true;
    case 1:
      error = trap.message;
      break;
    case 2:
      error = "picture too large";
      break;
    default:
      error = "colours not supported";
      break;
  }
  out = RgbImage{};
  return false;
}

}  // namespace

bool decode_jpeg_file(const std::string& path, RgbImage& out, std::string& error) {
  out = RgbImage{};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  ErrorTrap trap;
  const int rc = decode(file, nullptr, 0, info, trap, out);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return finish(rc, trap, out, error);
}

bool decode_jpeg(std::span<const uint8_t> data, RgbImage& out, std::string& error) {
  out = RgbImage{};
  if (data.empty()) {
    error = "empty";
    return false;
  }
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  ErrorTrap trap;
  const int rc = decode(nullptr, data.data(), data.size(), info, trap, out);
  jpeg_destroy_decompress(&info);
  return finish(rc, trap, out, error);
}

}  // namespace cantoria::platform
