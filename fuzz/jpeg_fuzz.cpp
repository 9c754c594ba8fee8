// The JPEG decoder on arbitrary bytes: it must refuse or decode, and a
// decoded picture has exactly the pixels its size says, within the limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cantoria::platform::RgbImage image;
  std::string error;
  if (cantoria::platform::decode_jpeg({data, size}, image, error)) {
    if (image.width <= 0 || image.height <= 0 || image.width > cantoria::platform::kJpegMaxSide ||
        image.height > cantoria::platform::kJpegMaxSide ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3)
      std::abort();
  } else if (!image.rgb.empty() || error.empty()) {
    std::abort();
  }
  return 0;
}
