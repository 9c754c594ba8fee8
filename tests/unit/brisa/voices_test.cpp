// The four Brazilian voices: which one a name or path means, its diphone
// list, and the phone names it is sent.
#include "brisa/voices.h"

#include <gtest/gtest.h>

#include <string>

namespace cantoria {
namespace {

TEST(BrazilianVoices, NamesPathsAndDiphoneLists) {
  const struct {
    const char* voice;
    const char* found;  // null: not one of them
    const char* list;
  } cases[] = {
      {"br1", "br1", "/d/portug_br1.dfn"},
      {"BR2", "br2", "/d/portug_br2.dfn"},
      {"/usr/share/mbrola/br3/br3", "br3", "/d/portug_br3.dfn"},
      {"c:\\falaro\\brisatts\\br4", "br4", "/d/portug.dfn"},
      {"br4", "br4", "/d/portug.dfn"},
      {"pt1", nullptr, "/d/portug.dfn"},
      {"br", nullptr, "/d/portug.dfn"},
      {"", nullptr, "/d/portug.dfn"},
  };
  for (const auto& c : cases) {
    const BrazilianVoice* v = find_brazilian_voice(c.voice);
    if (c.found) {
      ASSERT_NE(v, nullptr) << c.voice;
      EXPECT_STREQ(v->name, c.found);
    } else {
      EXPECT_EQ(v, nullptr) << c.voice;
    }
    EXPECT_EQ(voice_diphone_list("/d/portug", c.voice), c.list) << c.voice;
  }
  // Two male and two female voices; the male ones on a lower pitch base.
  int male = 0;
  for (const BrazilianVoice& v : brazilian_voices()) {
    male += v.male;
    EXPECT_EQ(v.male, v.pitch_ratio < 0.7) << v.name;
  }
  EXPECT_EQ(male, 2);
}

TEST(BrazilianVoices, OlderVoicesGetTheirOwnPhoneNames) {
  const BrazilianVoice* br1 = find_brazilian_voice("br1");
  const BrazilianVoice* br4 = find_brazilian_voice("br4");
  const struct {
    const BrazilianVoice* voice;
    const char* line;
    const char* sent;
  } cases[] = {
      {br1, "an 95 50 205", "am 95 50 205"},
      {br1, "un 100", "um 100"},
      {br1, "m2 60 0 180 100 170", "m 60 0 180 100 170"},
      {br1, "h 80", "rr 80"},
      {br1, "a 95 50 205", "a 95 50 205"},
      {br1, "an", "am"},
      {br1, "anx 10", "anx 10"},  // only whole phone names
      {br1, "; an", "; an"},
      {br1, "#", "#"},
      {br4, "an 95 50 205", "an 95 50 205"},
      {nullptr, "an 95", "an 95"},
  };
  for (const auto& c : cases) EXPECT_EQ(voice_phone_line(c.voice, c.line), c.sent) << c.line;
}

}  // namespace
}  // namespace cantoria
