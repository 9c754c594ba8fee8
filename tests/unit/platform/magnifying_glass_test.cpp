// The part of the window the magnifying glass enlarges: the point under the
// pointer stays where it is, the part never leaves the window, and factors
// that enlarge nothing still give a sound rectangle.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace cantoria::platform {
namespace {

TEST(MagnifyingGlass, SourceKeepsThePointUnderThePointer) {
  struct Case {
    int width, height, factor, x, y;
    PixelRect source;
  } cases[] = {
      {640, 400, 2, 0, 0, {0, 0, 320, 200}},          // top-left corner
      {640, 400, 2, 320, 200, {160, 100, 320, 200}},  // the middle
      {640, 400, 2, 639, 399, {320, 200, 320, 200}},  // bottom-right corner
      {640, 400, 3, 300, 90, {200, 60, 213, 133}},
      {640, 400, 7, 70, 350, {60, 300, 91, 57}},
      {640, 400, 1, 300, 200, {0, 0, 640, 400}},  // no enlargement
      {640, 400, 0, 300, 200, {0, 0, 640, 400}},  // AMPLIF 8 gives 0: never a division by it
      {640, 400, 2, -40, -5, {0, 0, 320, 200}},   // dragged off the window's left and top
      {640, 400, 2, 900, 700, {320, 200, 320, 200}},
      {5, 3, 7, 4, 2, {4, 2, 1, 1}},  // smaller than the factor: one pixel
      {0, 400, 2, 10, 10, {}},        // nothing to enlarge
  };
  for (const Case& c : cases) {
    const PixelRect r = magnifying_glass_source(c.width, c.height, {c.factor, c.x, c.y});
    EXPECT_EQ(r, c.source) << c.width << "x" << c.height << " f" << c.factor << " at " << c.x << "," << c.y;
    if (c.width <= 0 || c.x < 0 || c.x >= c.width || c.y < 0 || c.y >= c.height) continue;
    // Shown at the window's size, the source's point under the pointer lands
    // within one enlarged pixel of the pointer.
    const int f = std::max(c.factor, 1);
    EXPECT_NEAR((c.x - r.x) * c.width / r.width, c.x, f) << "x at " << c.x;
    EXPECT_NEAR((c.y - r.y) * c.height / r.height, c.y, f) << "y at " << c.y;
  }
}

}  // namespace
}  // namespace cantoria::platform
