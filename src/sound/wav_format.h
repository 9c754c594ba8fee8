// The WAV format as the system writes and reads it in memory: the canonical
// 44-byte header and where the format and samples of an image lie. Bytes
// only; nothing here plays a sound.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cantoria {

inline constexpr size_t kWavHeaderSize = 44;

// Bytes of one sample frame: the block align a WAV file should state.
constexpr uint16_t wav_frame_size(uint16_t channels, uint16_t bits) {
  return static_cast<uint16_t>(channels * (bits / 8));
}

// Writes the canonical 44-byte header at image: "RIFF", data size + 36,
// "WAVE", a 16-byte "fmt " chunk (PCM, channels, rate, bytes per second =
// rate * channels * bits / 8, block align, bits), "data", data size.
// The system's own 8-bit mono images have always said block align 1, which
// is right for them; the synthesiser's 16-bit audio states its frame size.
void make_wav_header(uint8_t* image, uint32_t data_size, uint32_t rate, uint16_t channels, uint16_t bits,
                     uint16_t block_align = 1);

// Where the format and the samples of a WAV image lie ("RIFF", "fmt " at
// offset 12, chunks walked to "data"). The size bounds every read.
struct WavLayout {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
  size_t data_offset = 0;
  size_t data_size = 0;  // cut to what the image holds
};
bool wav_parse_image(const uint8_t* image, size_t size, WavLayout& layout);

// Little-endian fields and chunk names, for readers that walk a file.
uint16_t wav_read_le16(const uint8_t* p);
uint32_t wav_read_le32(const uint8_t* p);
// Whether the four bytes at p are the chunk name: exact, or in lower case
// where the name is upper case ("riff" is "RIFF", "DATA" is not "data").
bool wav_chunk_is(const uint8_t* p, const char* name);

}  // namespace cantoria
