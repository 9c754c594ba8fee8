// JPEG pictures become 24-bit BMP files the console's overlay loads; the
// temporary BMP is private and never stays behind.
#include "automation/pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../test_runtime.h"
#include "console/bitmap.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"

namespace cantoria {
namespace {

using testing::make_layer_runtime;

// Reads the whole file as raw bytes; binary mode keeps the bitmap's CR and LF bytes as they are.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit field, so the bytes 36 00 00 00 give 54. The top byte is widened
// first because a byte of 0x80 or more, shifted left 24 as an int, would not fit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/cantoria_pictures_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The temporary BMPs go to a folder of the test's own, to be counted.
    ::setenv("TMPDIR", dir_.c_str(), 1);
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
    // An odd width of 41 makes each row 123 bytes, which exercises the row padding checked below.
    make("-f lavfi -i testsrc=size=41x30 -frames:v 1 " + dir_ + "/cor.jpg");
    // A one-channel grey source with an upper-case extension, for a second picture that is not in
    // colour.
    make("-f lavfi -i testsrc=size=16x8 -frames:v 1 -pix_fmt gray " + dir_ + "/cinza.JPEG");
    const std::vector<uint8_t> good = read_file(dir_ + "/cor.jpg");
    // cortado.jpg keeps only the first 300 bytes of a good JPEG, a picture cut short.
    std::ofstream(dir_ + "/cortado.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), 300);
    std::ofstream(dir_ + "/texto.jpg") << "not a picture at all";
    // Starts with the BM signature but has no header behind it.
    std::ofstream(dir_ + "/ruim.bmp") << "BM but nothing after it";
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void make(const std::string& args) {
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y " + args).c_str()), 0) << args;
  }
  // Because TMPDIR points here, any temporary BMP left by the code under test would raise this
  // count.
  size_t files_in_dir() { return platform::list_directory(dir_).size(); }

  std::string dir_;
};

TEST_F(PicturesTest, JpegBecomesA24BitBmpWithThe40ByteHeader) {
  const std::string bmp = dir_ + "/out.bmp";
  ASSERT_TRUE(jpeg_to_bmp(dir_ + "/cor.jpg", bmp));
  const std::vector<uint8_t> b = read_file(bmp);
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), b.size());
  // 54 is the 14-byte file header plus the 40-byte info header, where the pixels begin.
  EXPECT_EQ(le32(b, 10), 54u);
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 18), 41u);
  EXPECT_EQ(le32(b, 22), 30u);
  // Offset 28 holds the bits per pixel.
  EXPECT_EQ(b[28], 24);
  // Each row is padded to a multiple of 4 bytes, so the total is 54 + 124 × 30 = 3774 bytes.
  EXPECT_EQ(b.size(), 54u + 124u * 30u);  // rows of 123 bytes padded to 124

  // The console loads what we wrote.
  platform::Picture picture;
  ASSERT_EQ(load_bmp_file(bmp, picture), BmpStatus::Ok);
  EXPECT_EQ(picture.width, 41);
  EXPECT_EQ(picture.height, 30);
}

TEST_F(PicturesTest, DamagedJpegsFailAndLeaveNoTarget) {
  for (const char* name : {"cortado.jpg", "texto.jpg", "nenhum.jpg"}) {
    const std::string bmp = dir_ + "/out.bmp";
    // The target already exists with old content, so a failure must also remove a file that was
    // there before.
    std::ofstream(bmp) << "old";
    EXPECT_FALSE(jpeg_to_bmp(dir_ + "/" + name, bmp)) << name;
    EXPECT_FALSE(platform::path_exists(bmp)) << name;
  }
}

TEST_F(PicturesTest, ShownPicturesAndNoTemporaryFileLeft) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  // Counted after SetUp made its five files, so only what the calls below add shows up.
  const size_t before = files_in_dir();
  ASSERT_TRUE(show_picture_file(*rt, dir_ + "/cor.jpg", 7, 9));
  EXPECT_TRUE(rt->bitmap.loaded);
  EXPECT_EQ(rt->bitmap.picture.width, 41);
  EXPECT_EQ(rt->bitmap.x, 7);
  EXPECT_EQ(rt->bitmap.y, 9);
  ASSERT_TRUE(show_picture_file(*rt, dir_ + "/cinza.JPEG", 0, 0));
  EXPECT_EQ(rt->bitmap.picture.width, 16);
  ASSERT_TRUE(jpeg_to_bmp(dir_ + "/cor.jpg", dir_ + "/x.bmp"));
  // A ready BMP is accepted too.
  ASSERT_TRUE(show_picture_file(*rt, dir_ + "/x.bmp", 1, 2));
  EXPECT_EQ(rt->bitmap.picture.height, 30);

  // Covers a cut JPEG, text named as a JPEG, a broken BMP and missing files of both extensions.
  for (const char* bad : {"cortado.jpg", "texto.jpg", "ruim.bmp", "nenhum.bmp", "nenhum.jpg"}) {
    EXPECT_FALSE(show_picture_file(*rt, dir_ + "/" + bad, 0, 0)) << bad;
    EXPECT_FALSE(rt->bitmap.loaded) << bad;  // the old picture went first
  }
  EXPECT_EQ(files_in_dir(), before + 1);  // x.bmp, and no temporary file
}

}  // namespace
}  // namespace cantoria
