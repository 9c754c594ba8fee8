// Windows-1252 <-> UTF-8 at the edges of the system.
#include "text/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace cantoria {
namespace {

TEST(Encoding, EveryCodePageByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = cp1252_to_utf8(one);
    EXPECT_TRUE(is_valid_utf8(utf8)) << b;
    EXPECT_EQ(utf8_to_cp1252(utf8), one) << b;
  }
}

TEST(Encoding, ConvertsTheSpecialRangeAndMarksWhatTheCodePageLacks) {
  EXPECT_EQ(cp1252_to_utf8("\x80\x93\xE3"), "\xE2\x82\xAC\xE2\x80\x9C\xC3\xA3");
  EXPECT_EQ(utf8_to_cp1252("\xE2\x82\xAC"), "\x80");
  EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD"), "?");  // a character outside the code page
  EXPECT_EQ(utf8_to_cp1252("\xE4\xB8\xAD", '_'), "_");
  EXPECT_EQ(utf8_to_cp1252("n\xE3o"), "n\xE3o");              // not UTF-8: kept byte for byte
  EXPECT_EQ(utf8_to_cp1252("\xC3"), "\xC3");                  // a cut sequence too
  EXPECT_EQ(utf8_to_cp1252("\xC0\xAF"), "\xC0\xAF");          // overlong forms are not UTF-8
  EXPECT_EQ(utf8_to_cp1252("\xED\xA0\x80"), "\xED\xA0\x80");  // nor surrogates
}

TEST(Encoding, LooksLikeUtf8NeedsAHighByteAndValidity) {
  EXPECT_FALSE(looks_like_utf8("plain ascii"));
  EXPECT_TRUE(looks_like_utf8("a\xC3\xA7\xC3\xA3o"));
  EXPECT_FALSE(looks_like_utf8("a\xE7\xE3o"));
}

}  // namespace
}  // namespace cantoria
