/*
 * Writes the canonical 44-byte PCM WAV header and finds the format and samples inside an in-memory
 * WAV image. Little-endian helpers write and read the fields, and wav_chunk_is compares chunk
 * names, also accepting lower case. wav_parse_image reads the fmt chunk at offset 20 and walks the
 * chunks after it to the first data chunk.
 */
#include "sound/wav_format.h"

#include <algorithm>
#include <cstring>

namespace cantoria {
namespace {

void write_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void write_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

uint32_t wav_read_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t wav_read_le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

bool wav_chunk_is(const uint8_t* p, const char* name) {
  for (int i = 0; i < 4; ++i) {
    const char a = char(p[i]), b = name[i];
    if (a != b && !(a >= 'a' && a <= 'z' && a - 32 == b)) return false;
  }
  return true;
}

void make_wav_header(uint8_t* image, uint32_t data_size, uint32_t rate, uint16_t channels, uint16_t bits,
                     uint16_t block_align) {
  std::memcpy(image, "RIFF", 4);
  // 36 is the header's 44 bytes minus the 8 taken by "RIFF" and this size field.
  write_le32(image + 4, data_size + 36);
  std::memcpy(image + 8, "WAVEfmt ", 8);
  write_le32(image + 16, 16);
  write_le16(image + 20, 1);
  write_le16(image + 22, channels);
  write_le32(image + 24, rate);
  write_le32(image + 28, rate * channels * (bits / 8));
  write_le16(image + 32, block_align);
  write_le16(image + 34, bits);
  std::memcpy(image + 36, "data", 4);
  write_le32(image + 40, data_size);
}

bool wav_parse_image(const uint8_t* image, size_t size, WavLayout& layout) {
  if (!image || size < 20 || !wav_chunk_is(image, "RIFF") || !wav_chunk_is(image + 12, "fmt ")) return false;
  const uint64_t fmt_size = wav_read_le32(image + 16);
  // fmt_size is 64-bit, so 20 + fmt_size cannot wrap, and the whole fmt chunk must lie inside the
  // image before its fields are read.
  if (fmt_size < 16 || 20 + fmt_size > size) return false;
  const uint8_t* fmt = image + 20;
  layout.channels = wav_read_le16(fmt + 2);
  layout.rate = wav_read_le32(fmt + 4);
  layout.bits = wav_read_le16(fmt + 14);
  uint64_t pos = 20 + fmt_size;
  while (pos + 8 <= size) {
    const uint64_t chunk = wav_read_le32(image + pos + 4);
    if (wav_chunk_is(image + pos, "data")) {
      layout.data_offset = size_t(pos + 8);
      // The stated size is cut to the bytes left: a stated 1000 with 600 bytes left gives 600.
      layout.data_size = size_t(std::min<uint64_t>(chunk, size - (pos + 8)));
      return true;
    }
    pos += 8 + chunk;
  }
  return false;
}

}  // namespace cantoria
