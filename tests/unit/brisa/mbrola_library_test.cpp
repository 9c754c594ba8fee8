// MBROLA's own library, where one is installed, takes every call instead of
// the program: a stand-in library beside the test shows what reaches it.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "brisa/mbrola.h"

namespace cantoria::mbrola {
namespace {

std::string voice_file(const char* name) {
  std::FILE* f = std::fopen(name, "wb");
  if (f) {
    std::fputs("voice", f);
    std::fclose(f);
  }
  return name;
}

TEST(MbrolaLibrary, AnInstalledLibrarySpeaksEachTextAndIsResetBetweenThem) {
  State s;
  ASSERT_EQ(init_MBR(s, voice_file("test_voice").c_str()), 0) << s.last_error_text;
  ASSERT_TRUE(s.library) << "the stand-in mbrola.dll beside the test was not taken";
  setNoError_MBR(s, 1);
  for (int text = 0; text < 2; ++text) {
    SCOPED_TRACE(text);
    ASSERT_EQ(reset_MBR(s), 0);
    ASSERT_GT(write_MBR(s, "a 100"), 0);
    ASSERT_GT(write_MBR(s, "b 100 50 120"), 0);
    EXPECT_EQ(lastError_MBR(s), kOk);
    ASSERT_EQ(flush_MBR(s), 0);
    std::vector<int16_t> all;
    int16_t buffer[100];
    for (int n; (n = read_MBR(s, buffer, 100)) > 0;) all.insert(all.end(), buffer, buffer + n);
    // Two lines, 160 samples each, numbered in the order written: a reset
    // between texts left nothing of the first one behind.
    ASSERT_EQ(all.size(), 320u);
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), 2);
  }
  close_MBR(s);
  EXPECT_EQ(write_MBR(s, "a 100"), -1);  // closed: nothing reaches the library
}

TEST(MbrolaLibrary, AVoiceTheLibraryRefusesFailsTheStart) {
  State s;
  EXPECT_LT(init_MBR(s, voice_file("voice_fail").c_str()), 0);
  EXPECT_FALSE(s.library);
  EXPECT_NE(lastError_MBR(s), kOk);
  State missing;
  EXPECT_LT(init_MBR(missing, "no_such_voice"), 0);  // no voice file: the library is not even loaded
}

}  // namespace
}  // namespace cantoria::mbrola
#endif
