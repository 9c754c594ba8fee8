#include "console/bitmap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"

namespace cantoria {
namespace {

// File header (14 bytes) followed by the 40-byte information header.
constexpr size_t kInfoOffset = 14;
constexpr size_t kInfoSize = 40;
constexpr size_t kHeadersEnd = kInfoOffset + kInfoSize;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

uint16_t read16(std::span<const uint8_t> b, size_t at) {
  return uint16_t(b[at] | (b[at + 1] << 8));
}
uint32_t read32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// One colour channel of a bit-field pixel: where it sits and how wide it is.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  uint8_t value(uint32_t pixel) const {
    if (bits == 0) return 0;
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return uint8_t(v >> (bits - 8));
    // Spread a narrow value over 0-255 so that full scale stays white.
    return uint8_t(v * 255 / ((1u << bits) - 1));
  }
};

Channel channel_of(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++c.bits;
  }
  return c;
}

// What the headers say, checked, before any pixel is touched.
struct Layout {
  int width = 0;
  int height = 0;  // always positive here
  bool top_down = false;
  int bits = 0;
  uint32_t pixel_offset = 0;
  uint64_t stride = 0;
  uint64_t image_size = 0;
  size_t header_bytes = 0;  // headers + masks + colour table
  std::vector<uint32_t> palette;
  Channel red, green, blue;
};

// Parses the headers from the first bytes of the file. `file_size` is the
// whole file's size, so that missing pixels are noticed here already.
BmpStatus parse_layout(std::span<const uint8_t> head, uint64_t file_size, Layout& out) {
  if (head.size() < kInfoOffset + 4) return BmpStatus::Truncated;
  if (read32(head, kInfoOffset) != kInfoSize) return BmpStatus::HeaderSize;
  if (head.size() < kHeadersEnd) return BmpStatus::Truncated;

  const int32_t width = int32_t(read32(head, 18));
  const int32_t height = int32_t(read32(head, 22));
  out.bits = read16(head, 28);
  const uint32_t compression = read32(head, 30);
  const uint32_t colours_used = read32(head, 46);
  out.pixel_offset = read32(head, 10);

  if (width <= 0 || height == 0 || height == INT32_MIN) return BmpStatus::Dimensions;
  out.width = width;
  out.top_down = height < 0;
  out.height = height < 0 ? -height : height;
  if (out.width > kBmpMaxSide || out.height > kBmpMaxSide || int64_t(out.width) * out.height > kBmpMaxPixels)
    return BmpStatus::Dimensions;

  switch (out.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return BmpStatus::Unsupported;
  }

  size_t at = kHeadersEnd;
  if (compression == kBitFields && (out.bits == 16 || out.bits == 32)) {
    if (head.size() < at + 12) return BmpStatus::Truncated;
    out.red = channel_of(read32(head, at));
    out.green = channel_of(read32(head, at + 4));
    out.blue = channel_of(read32(head, at + 8));
    at += 12;
  } else if (compression != kRgb) {
    return BmpStatus::Unsupported;
  } else if (out.bits == 16) {
    out.red = channel_of(0x7C00);
    out.green = channel_of(0x03E0);
    out.blue = channel_of(0x001F);
  } else if (out.bits == 32) {
    out.red = channel_of(0x00FF0000);
    out.green = channel_of(0x0000FF00);
    out.blue = channel_of(0x000000FF);
  }

  if (out.bits <= 8) {
    // A count of 0 means the full table for the depth; more than that is
    // not a colour table we can index.
    const uint32_t full = 1u << out.bits;
    const uint32_t entries = colours_used == 0 ? full : colours_used;
    if (entries > full) return BmpStatus::Unsupported;
    if (head.size() < at + 4 * size_t(entries)) return BmpStatus::Truncated;
    out.palette.resize(full, 0);  // indices past the table are black
    for (uint32_t i = 0; i < entries; ++i) {
      const size_t e = at + 4 * size_t(i);
      out.palette[i] = uint32_t(head[e + 2]) << 16 | uint32_t(head[e + 1]) << 8 | head[e];
    }
    at += 4 * size_t(entries);
  }
  out.header_bytes = at;

  out.stride = (uint64_t(out.width) * out.bits + 31) / 32 * 4;
  out.image_size = out.stride * uint64_t(out.height);
  if (uint64_t(out.pixel_offset) + out.image_size > file_size) return BmpStatus::Truncated;
  return BmpStatus::Ok;
}

// Bytes to read from the start of a file so that every header fits.
constexpr size_t kMaxHeaderBytes = kHeadersEnd + 12 + 4 * 256;

void decode_pixels(const Layout& l, std::span<const uint8_t> pixels, platform::Picture& out) {
  out.width = l.width;
  out.height = l.height;
  out.pixels.assign(size_t(l.width) * l.height, 0);
  for (int r = 0; r < l.height; ++r) {
    const uint8_t* row = pixels.data() + l.stride * uint64_t(r);
    const int y = l.top_down ? r : l.height - 1 - r;
    uint32_t* dst = out.pixels.data() + size_t(y) * l.width;
    for (int x = 0; x < l.width; ++x) {
      switch (l.bits) {
        case 1:
          dst[x] = l.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          dst[x] = l.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
          break;
        case 8:
          dst[x] = l.palette[row[x]];
          break;
        case 24: {
          const uint8_t* p = row + 3 * x;
          dst[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          break;
        }
        case 16:
        case 32: {
          const uint32_t v =
              l.bits == 16 ? read16(std::span(row + 2 * x, 2), 0) : read32(std::span(row + 4 * x, 4), 0);
          dst[x] = uint32_t(l.red.value(v)) << 16 | uint32_t(l.green.value(v)) << 8 | l.blue.value(v);
          break;
        }
      }
    }
  }
}

}  // namespace

BmpStatus decode_bmp(std::span<const uint8_t> file, platform::Picture& out) {
  Layout layout;
  const BmpStatus status = parse_layout(file, file.size(), layout);
  if (status != BmpStatus::Ok) return status;
  decode_pixels(layout, file.subspan(layout.pixel_offset, layout.image_size), out);
  return BmpStatus::Ok;
}

BmpStatus load_bmp_file(const std::string& path, platform::Picture& out) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return BmpStatus::CannotOpen;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};

  if (std::fseek(f, 0, SEEK_END) != 0) return BmpStatus::CannotOpen;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return BmpStatus::CannotOpen;

  std::vector<uint8_t> head(std::min<size_t>(size_t(size), kMaxHeaderBytes));
  if (std::fread(head.data(), 1, head.size(), f) != head.size()) return BmpStatus::CannotOpen;
  Layout layout;
  const BmpStatus status = parse_layout(head, uint64_t(size), layout);
  if (status != BmpStatus::Ok) return status;

  // The size is bounded by the dimension limits checked above.
  std::vector<uint8_t> pixels(layout.image_size);
  if (std::fseek(f, long(layout.pixel_offset), SEEK_SET) != 0 ||
      std::fread(pixels.data(), 1, pixels.size(), f) != pixels.size())
    return BmpStatus::Truncated;
  decode_pixels(layout, pixels, out);
  return BmpStatus::Ok;
}

namespace {
platform::Window* created_window(ConsoleRuntime& rt) {
  if (!rt.platform->window->created()) return nullptr;
  return rt.platform->window.get();
}
}  // namespace

// A picture that cannot be loaded leaves the one shown before in place.
bool console_load_bitmap(ConsoleRuntime& rt, const std::string& path) {
  platform::Picture picture;
  if (load_bmp_file(path, picture) != BmpStatus::Ok) return false;
  rt.bitmap.picture = std::move(picture);
  rt.bitmap.loaded = true;
  rt.bitmap.x = rt.bitmap.y = 0;
  if (platform::Window* w = created_window(rt)) w->set_overlay(&rt.bitmap.picture, 0, 0);
  return true;
}

void console_show_bitmap(ConsoleRuntime& rt, int x, int y) {
  if (!rt.bitmap.loaded) return;
  rt.bitmap.x = x;
  rt.bitmap.y = y;
  ensure_console_window(rt);
  if (platform::Window* w = created_window(rt)) w->set_overlay(&rt.bitmap.picture, x, y);
}

void console_remove_bitmap(ConsoleRuntime& rt) {
  if (!rt.bitmap.loaded) return;
  rt.bitmap = BitmapOverlay{};
  if (platform::Window* w = created_window(rt)) {
    w->set_overlay(nullptr, 0, 0);
    w->repaint_all();
  }
  pump_all_messages(rt);
}

}  // namespace cantoria
