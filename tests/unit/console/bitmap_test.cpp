// The BMP loader: what it decodes and, above all, what it refuses without
// crashing or allocating what a lying header asks for.
#include "console/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/headless/headless.h"
#include "console/console_runtime.h"

namespace cantoria {
namespace {

using platform::Picture;

// Writes the low 16 bits of v little-endian at b[at]; like put32, it writes through operator[], so
// b must already hold every byte it fills.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP file: headers, optional masks and colour table, then `pixels` as
// stored (rows padded to four bytes by the caller).
struct Bmp {
  int32_t width = 2;
  int32_t height = 2;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  uint32_t header_size = 40;
  std::vector<uint32_t> masks = {};    // written after the header
  std::vector<uint32_t> palette = {};  // 0x00RRGGBB, written as B G R 0
  std::vector<uint8_t> pixels = {};

  // Lays out a 14-byte file header and a 40-byte info header (54 bytes), then the masks, palette
  // and pixels. header_size only changes the field at offset 14, never this layout, so a case can
  // declare another header size over a 40-byte one. The pixel offset at 10 is 54 plus the table,
  // and the file size at 2 is written last, once the pixels are in: a 2 x 2 24-bit picture with 16
  // pixel bytes gives offset 54 and size 70.
  std::vector<uint8_t> bytes() const {
    const size_t table = 4 * masks.size() + 4 * palette.size();
    std::vector<uint8_t> b(54 + table, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, uint32_t(54 + table));
    put32(b, 14, header_size);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(height));
    put16(b, 26, 1);
    put16(b, 28, bits);
    put32(b, 30, compression);
    put32(b, 46, colours_used);
    size_t at = 54;
    for (uint32_t m : masks) put32(b, at, m), at += 4;
    for (uint32_t c : palette) put32(b, at, c), at += 4;
    b.insert(b.end(), pixels.begin(), pixels.end());
    put32(b, 2, uint32_t(b.size()));
    return b;
  }
};

struct DecodeCase {
  const char* name;
  Bmp bmp;
  std::vector<uint32_t> expected;  // top row first
};

// 2 x 2 pictures; in every case the top-left pixel is red, top-right green,
// bottom-left blue and bottom-right white.
const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
// Top row then bottom row, the order in which each decoded picture is compared.
const std::vector<uint32_t> kQuad = {kRed, kGreen, kBlue, kWhite};

std::vector<DecodeCase> decode_cases() {
  std::vector<DecodeCase> cases;
  // Bottom-up rows: the blue/white row is stored first.
  cases.push_back({"24 bits, rows padded",
                   {.pixels = {255, 0, 0, 255, 255, 255, 0, 0,  //
                               0, 0, 255, 0, 255, 0, 0, 0}},
                   kQuad});
  // A negative height marks top-down storage, so the red/green row comes first; pixels are stored
  // B G R, so 0,0,255 is red.
  cases.push_back({"24 bits top-down",
                   {.height = -2,
                    .pixels = {0, 0, 255, 0, 255, 0, 0, 0,  //
                               255, 0, 0, 255, 255, 255, 0, 0}},
                   kQuad});
  // Four bytes per pixel, B G R and an unused fourth byte; an 8-byte row needs no padding.
  cases.push_back({"32 bits",
                   {.bits = 32,
                    .pixels = {255, 0, 0, 0, 255, 255, 255, 0,  //
                               0, 0, 255, 0, 0, 255, 0, 0}},
                   kQuad});
  // Two one-byte indexes per row, padded to four; colours_used = 4 sets the table length, so index
  // 3 reaches white.
  cases.push_back({"8 bits, short colour table",
                   {.bits = 8,
                    .colours_used = 4,
                    .palette = {kRed, kGreen, kBlue, kWhite},
                    .pixels = {2, 3, 0, 0, 0, 1, 0, 0}},
                   kQuad});
  // Index 200 in the bottom-left cell is past the two-entry table, so that cell decodes to 0.
  cases.push_back(
      {"8 bits, index past the table is black",
       {.bits = 8, .colours_used = 2, .palette = {kRed, kGreen}, .pixels = {200, 1, 0, 0, 0, 1, 0, 0}},
       {kRed, kGreen, 0, kGreen}});
  // The high nibble is the left pixel: 0x23 in the stored-first bottom row gives index 2 (blue),
  // then 3 (white).
  cases.push_back({"4 bits",
                   {.bits = 4,
                    .colours_used = 4,
                    .palette = {kRed, kGreen, kBlue, kWhite},
                    .pixels = {0x23, 0, 0, 0, 0x01, 0, 0, 0}},
                   kQuad});
  // With colours_used 0 the table holds 2^bits entries, here 2. Bits run from the most
  // significant: 0x40 starts 01 (black, white) for the bottom row, 0x80 starts 10 for the top.
  cases.push_back({"1 bit, full table when none is counted",
                   {.bits = 1, .palette = {0, kWhite}, .pixels = {0x40, 0, 0, 0, 0x80, 0, 0, 0}},
                   {kWhite, 0, 0, kWhite}});
  // Little-endian words with 5 bits each of red, green and blue from high to low: 0x001F is blue,
  // 0x7C00 red, and a full 5-bit field comes out as 255.
  cases.push_back({"16 bits, 5-5-5",
                   {.bits = 16,
                    .pixels = {0x1F, 0x00, 0xFF, 0x7F,  //
                               0x00, 0x7C, 0xE0, 0x03}},
                   kQuad});
  // compression = 3 reads the three masks written after the header, red first; the 6-bit green
  // 0x07E0 must also reach 255, and 0xFFFF is white.
  cases.push_back({"16 bits, 5-6-5 bit fields",
                   {.bits = 16,
                    .compression = 3,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .pixels = {0x1F, 0x00, 0xFF, 0xFF,  //
                               0x00, 0xF8, 0xE0, 0x07}},
                   kQuad});
  return cases;
}

TEST(BmpDecode, DecodesEveryDepthToTopDownRgb) {
  for (const DecodeCase& c : decode_cases()) {
    SCOPED_TRACE(c.name);
    Picture picture;
    ASSERT_EQ(decode_bmp(c.bmp.bytes(), picture), BmpStatus::Ok);
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, c.expected);
  }
}

TEST(BmpDecode, OddWidthUsesPaddedRows) {
  // 3 pixels of 24 bits are 9 bytes, stored as 12.
  Bmp bmp{.width = 3, .height = 2};
  // If the decoder stepped 9 bytes per row, the 0xEE padding would show up in the second row's
  // pixels.
  bmp.pixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0xEE, 0xEE, 0xEE,  //
                10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE};
  Picture picture;
  ASSERT_EQ(decode_bmp(bmp.bytes(), picture), BmpStatus::Ok);
  // Rows come out top first, so the second stored row leads: B 10, G 11, R 12 packs to 0x0C0B0A.
  EXPECT_EQ(picture.pixels,
            (std::vector<uint32_t>{0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}));
}

struct RefuseCase {
  const char* name;
  std::vector<uint8_t> bytes;
  BmpStatus expected;
};

std::vector<RefuseCase> refuse_cases() {
  // A valid 70-byte file: 2 x 2 at 24 bits, two padded 8-byte rows of 0x55. Each case breaks one
  // thing in it or in a copy.
  const Bmp good{.pixels = std::vector<uint8_t>(16, 0x55)};
  const std::vector<uint8_t> whole = good.bytes();
  std::vector<RefuseCase> cases;
  cases.push_back({"empty file", {}, BmpStatus::Truncated});
  cases.push_back({"ends inside the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 30),
                   BmpStatus::Truncated});
  // Only the last padding byte is cut, so a padded row must be present in full.
  cases.push_back(
      {"ends inside the pixels", std::vector<uint8_t>(whole.begin(), whole.end() - 1), BmpStatus::Truncated});
  Bmp b = good;
  // Only the declared size changes; the bytes still follow the 40-byte layout.
  b.header_size = 12;
  cases.push_back({"core header", b.bytes(), BmpStatus::HeaderSize});
  b.header_size = 124;
  cases.push_back({"version 5 header", b.bytes(), BmpStatus::HeaderSize});
  b = good;
  b.width = 65535;
  b.height = 65535;
  cases.push_back({"huge dimensions", b.bytes(), BmpStatus::Dimensions});
  // Each side is far below 65535, but the product is 67,108,864 pixels.
  b.width = 8192;
  b.height = 8192;
  cases.push_back({"too many pixels", b.bytes(), BmpStatus::Dimensions});
  // 4000 rows of 12,000 bytes need 48,000,000 pixel bytes against the 16 present.
  b.width = 4000;
  b.height = 4000;
  cases.push_back({"large but pixels missing", b.bytes(), BmpStatus::Truncated});
  b = good;
  b.width = -2;
  cases.push_back({"negative width", b.bytes(), BmpStatus::Dimensions});
  b.width = 2;
  b.height = 0;
  cases.push_back({"zero height", b.bytes(), BmpStatus::Dimensions});
  // -INT32_MIN does not fit in int32_t, so this height has no top-down magnitude to take.
  b.height = INT32_MIN;
  cases.push_back({"most negative height", b.bytes(), BmpStatus::Dimensions});
  b = good;
  b.compression = 1;
  cases.push_back({"run-length coded", b.bytes(), BmpStatus::Unsupported});
  b = good;
  b.bits = 2;
  cases.push_back({"two bits per pixel", b.bytes(), BmpStatus::Unsupported});
  // One bit per pixel indexes at most 2 colours, yet the header counts 3.
  b = Bmp{.bits = 1, .colours_used = 3, .palette = {0, 0, 0}, .pixels = std::vector<uint8_t>(8)};
  cases.push_back({"more colours than the depth holds", b.bytes(), BmpStatus::Unsupported});
  // 256 entries need 1,024 table bytes, but only 8 bytes follow the headers.
  b = Bmp{.bits = 8, .colours_used = 256, .pixels = std::vector<uint8_t>(8)};
  cases.push_back({"colour table missing", b.bytes(), BmpStatus::Truncated});
  // No masks and no pixels: the file ends at byte 54, where the bit-field masks would begin.
  b = Bmp{.bits = 32, .compression = 3};
  cases.push_back({"bit-field masks missing", b.bytes(), BmpStatus::Truncated});
  std::vector<uint8_t> far = whole;
  // Adding the 16 pixel bytes to 0xFFFFFFF0 gives 2^32, which is 0 in 32-bit arithmetic; the
  // expected result is still Truncated.
  put32(far, 10, 0xFFFFFFF0u);
  cases.push_back({"pixel offset past the end", far, BmpStatus::Truncated});
  return cases;
}

TEST(BmpDecode, RefusesBrokenAndHostileFiles) {
  for (const RefuseCase& c : refuse_cases()) {
    SCOPED_TRACE(c.name);
    Picture picture;
    EXPECT_EQ(decode_bmp(c.bytes, picture), c.expected);
    // A fresh Picture per case, so a refusal must leave no partly decoded pixels in it.
    EXPECT_TRUE(picture.pixels.empty());
  }
}

// Gives each test its own temporary directory, named from the run's random seed and the test name,
// made in SetUp and removed with its contents in TearDown.
class BmpFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() /
      ("bmp_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Overwrites name in that directory; the stream is a temporary, so it is closed and flushed
  // before the path is returned and loaded.
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
};

TEST_F(BmpFiles, LoadsFromDiskAndRefusesWhatDecodeRefuses) {
  Picture picture;
  // One Picture serves every load below, so each successful load must replace its pixels, not add
  // to them.
  EXPECT_EQ(load_bmp_file((dir_ / "missing.bmp").string(), picture), BmpStatus::CannotOpen);
  for (const DecodeCase& c : decode_cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(load_bmp_file(write("ok.bmp", c.bmp.bytes()), picture), BmpStatus::Ok);
    EXPECT_EQ(picture.pixels, c.expected);
  }
  for (const RefuseCase& c : refuse_cases()) {
    SCOPED_TRACE(c.name);
    // Each case rewrites bad.bmp, and the file loader must give the same status decode_bmp gives
    // for the same bytes.
    EXPECT_EQ(load_bmp_file(write("bad.bmp", c.bytes), picture), c.expected);
  }
}

TEST_F(BmpFiles, ConsoleKeepsThePreviousPictureWhenALoadFails) {
  // Before the window exists the overlay is kept for when one does.
  ConsoleRuntime rt(platform::make_headless_platform({}));
  // Case 0 is the padded 24-bit quad; the bad copy differs only in declaring a 12-byte header,
  // which decode refuses as HeaderSize.
  const std::string good = write("good.bmp", decode_cases()[0].bmp.bytes());
  Bmp header12 = decode_cases()[0].bmp;
  header12.header_size = 12;
  const std::string bad = write("bad.bmp", header12.bytes());

  ASSERT_TRUE(console_load_bitmap(rt, good));
  rt.bitmap.x = 30;
  // A HeaderSize refusal and a CannotOpen failure both return false and leave loaded, the pixels
  // and the moved x as they were.
  EXPECT_FALSE(console_load_bitmap(rt, bad));
  EXPECT_FALSE(console_load_bitmap(rt, (dir_ / "missing.bmp").string()));
  EXPECT_TRUE(rt.bitmap.loaded);
  EXPECT_EQ(rt.bitmap.picture.pixels, kQuad);
  EXPECT_EQ(rt.bitmap.x, 30);

  // A new load puts the picture back at the top-left corner.
  ASSERT_TRUE(console_load_bitmap(rt, good));
  EXPECT_EQ(rt.bitmap.x, 0);
  EXPECT_EQ(rt.bitmap.y, 0);
}

}  // namespace
}  // namespace cantoria
