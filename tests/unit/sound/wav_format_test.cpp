// The 44-byte header the system writes, byte for byte, and the image parser
// reading it back.
#include "sound/wav_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace cantoria {
namespace {

TEST(WavFormat, HeadersByteForByte) {
  struct Case {
    const char* what;
    uint32_t data_size, rate;
    uint16_t channels, bits, block_align;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"8-bit mono image", 11025, 11025, 1, 8, 1, {'R',  'I',  'F', 'F', 0x35, 0x2B, 0, 0, 'W', 'A', 'V', 'E',
                                                   'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                                   0x11, 0x2B, 0,   0,   0x11, 0x2B, 0, 0, 1,   0,   8,   0,
                                                   'd',  'a',  't', 'a', 0x11, 0x2B, 0, 0}},
      // The synthesiser's audio states its true frame size.
      {"16-bit mono synthesiser audio",
       0x12345,
       16000,
       1,
       16,
       wav_frame_size(1, 16),
       {'R', 'I', 'F', 'F', 0x69, 0x23, 1,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
        ' ', 16,  0,   0,   0,    1,    0,   1,   0,   0x80, 0x3E, 0,    0,   0x00, 0x7D,
        0,   0,   2,   0,   16,   0,    'd', 'a', 't', 'a',  0x45, 0x23, 1,   0}},
      // The system's own images say block align 1 whatever their format.
      {"16-bit stereo image", 4, 22050, 2, 16, 1, {'R', 'I', 'F',  'F',  40,  0,   0,    0,    'W', 'A', 'V',
                                                   'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                                   2,   0,   0x22, 0x56, 0,   0,   0x88, 0x58, 1,   0,   1,
                                                   0,   16,  0,    'd',  'a', 't', 'a',  4,    0,   0,   0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image(kWavHeaderSize + 4, 0xAA);
    make_wav_header(image.data(), c.data_size, c.rate, c.channels, c.bits, c.block_align);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + kWavHeaderSize), c.bytes) << c.what;
    EXPECT_EQ(image[kWavHeaderSize], 0xAA) << c.what << ": wrote past the header";

    WavLayout layout;
    ASSERT_TRUE(wav_parse_image(image.data(), image.size(), layout)) << c.what;
    EXPECT_EQ(layout.rate, c.rate) << c.what;
    EXPECT_EQ(layout.channels, c.channels) << c.what;
    EXPECT_EQ(layout.bits, c.bits) << c.what;
    EXPECT_EQ(layout.data_offset, kWavHeaderSize) << c.what;
    EXPECT_EQ(layout.data_size, 4u) << c.what << ": cut to what the image holds";
  }
}

TEST(WavFormat, DefaultBlockAlignIsOne) {
  uint8_t a[kWavHeaderSize], b[kWavHeaderSize];
  make_wav_header(a, 100, 11025, 1, 8);
  make_wav_header(b, 100, 11025, 1, 8, 1);
  EXPECT_EQ(std::vector<uint8_t>(a, a + kWavHeaderSize), std::vector<uint8_t>(b, b + kWavHeaderSize));
}

}  // namespace
}  // namespace cantoria
