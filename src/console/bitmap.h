// The picture overlay of the console window (BMP files).
#pragma once

namespace cantoria {

struct BitmapOverlay {};

}  // namespace cantoria
