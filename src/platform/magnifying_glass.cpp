#include <algorithm>

#include "platform/platform.h"

namespace cantoria::platform {

PixelRect magnifying_glass_source(int width, int height, const MagnifyingGlass& glass) {
  if (width <= 0 || height <= 0) return {};
  // A factor below 2 would divide by nothing or enlarge nothing: the copy is
  // shown as it is.
  const int f = std::max(glass.factor, 1);
  // The pointer may be outside the window while the button is held; the
  // glass then stops at the edge.
  const int x = std::clamp(glass.x, 0, width - 1);
  const int y = std::clamp(glass.y, 0, height - 1);
  PixelRect r;
  r.width = std::max(1, width / f);
  r.height = std::max(1, height / f);
  r.x = std::clamp(x - x / f, 0, width - r.width);
  r.y = std::clamp(y - y / f, 0, height - r.height);
  return r;
}

}  // namespace cantoria::platform
