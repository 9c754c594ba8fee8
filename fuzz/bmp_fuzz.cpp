// The BMP loader on arbitrary bytes: it must refuse or decode, never read
// outside the input, and never allocate more than the pixels it decodes.
#include <cstdint>
#include <cstdlib>

#include "console/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cantoria::platform::Picture picture;
  const cantoria::BmpStatus status = cantoria::decode_bmp({data, size}, picture);
  if (status == cantoria::BmpStatus::Ok) {
    if (picture.width <= 0 || picture.height <= 0 || picture.width > cantoria::kBmpMaxSide ||
        picture.height > cantoria::kBmpMaxSide ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
      std::abort();
    // Every decoded pixel came from bytes of the file.
    if (picture.pixels.size() > size * 8) std::abort();
  } else if (!picture.pixels.empty()) {
    std::abort();
  }
  return 0;
}
