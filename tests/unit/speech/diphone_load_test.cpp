// Loading the diphone voice from the folders Sonara.ini names, and speaking
// through the WAV player of a headless runtime.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../test_runtime.h"
#include "platform/headless/headless_audio.h"
#include "speech/speech_runtime.h"
#include "speech/translator.h"

namespace cantoria {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
void write(const fs::path& path, const std::string& text) {
  write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> letter_wav(size_t count, uint8_t value) {
  std::vector<uint8_t> w(44 + count, value);
  const uint8_t header[44] = {'R',
                              'I',
                              'F',
                              'F',
                              0,
                              0,
                              0,
                              0,
                              'W',
                              'A',
                              'V',
                              'E',
                              'f',
                              'm',
                              't',
                              ' ',
                              16,
                              0,
                              0,
                              0,
                              1,
                              0,
                              1,
                              0,
                              0x11,
                              0x2B,
                              0,
                              0,
                              0x11,
                              0x2B,
                              0,
                              0,
                              1,
                              0,
                              8,
                              0,
                              'd',
                              'a',
                              't',
                              'a',
                              static_cast<uint8_t>(count),
                              0,
                              0,
                              0};
  std::copy(std::begin(header), std::end(header), w.begin());
  return w;
}

// A voice of one unit ("$KA", 300 samples of 200) and one letter ("p").
class DiphoneLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("cantoria_voice_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "letras");
    fs::create_directories(root / "difones");
    std::vector<uint8_t> index = {3, '$', 'K', 'A', 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0, 0, 0};
    write(root / "difones" / "DIFONES2.IND", index);
    write(root / "difones" / "DIFONES2.DIF", std::vector<uint8_t>(300, 200));
    write(root / "difones" / "regras.rgr", "(C)=k|\n(A)=a |\n");
    write(root / "difones" / "portug.exc", "caza=casa\n");
    write(root / "letras" / "_112.wav", letter_wav(40, 230));
    rt = testing::make_layer_runtime<SpeechRuntime>();
  }
  void TearDown() override {
    release_diphone_voice(*rt);
    fs::remove_all(root);
  }
  void configure(const std::string& letters, const std::string& diphones) {
    std::string ini = "[TRADUTOR]\n";
    if (!letters.empty()) ini += "DIRLETRAS=" + letters + "\n";
    if (!diphones.empty()) ini += "DIRDIFONES=" + diphones + "\n";
    testing::use_test_config(*rt, ini);
  }
  platform::HeadlessAudio& audio() { return static_cast<platform::HeadlessAudio&>(*rt->platform->audio); }

  fs::path root;
  std::unique_ptr<SpeechRuntime> rt;
};

TEST_F(DiphoneLoad, ResultCodes) {
  struct Case {
    const char* what;
    const char* remove;  // a file or folder under root, or ""
    bool letters_key;
    int code;
  } cases[] = {
      {"everything there", "", true, 0},
      {"no letters key", "", false, 1},
      {"no letters folder", "letras", true, 1},
      {"no diphone folder", "difones", true, 1},
      {"no index", "difones/DIFONES2.IND", true, 1},
      {"no samples", "difones/DIFONES2.DIF", true, 1},
      {"no rules", "difones/regras.rgr", true, 2},
      {"no exceptions", "difones/portug.exc", true, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    if (*c.remove) fs::remove_all(root / c.remove);
    configure(c.letters_key ? (root / "letras").string() : "", (root / "difones").string());
    EXPECT_EQ(load_diphone_voice(*rt, 3), c.code) << c.what;
    EXPECT_EQ(rt->translator.loaded, c.code == 0) << c.what;
    release_diphone_voice(*rt);
  }
}

TEST_F(DiphoneLoad, SpeaksThroughThePlayerAndReleases) {
  configure((root / "letras").string(), (root / "difones").string());
  ASSERT_EQ(load_diphone_voice(*rt, 3), 0);
  EXPECT_EQ(rt->speech.diphone_letters_dir, (root / "letras").string() + "\\");
  EXPECT_EQ(translate_to_phonetic(*rt, "caza pcb"), "[k/A / /_S/a ][ /_p][ /_c][ /_b]");

  audio().clear_captured();
  speak_phonetic(*rt, "[ka ][ /_p]", false, diphone::Intonation::Flat);  // the units as recorded
  std::vector<uint8_t> heard;
  for (const auto& block : audio().captured()) {
    EXPECT_EQ(block.format, (platform::AudioFormat{11025, 8, 1}));
    heard.insert(heard.end(), block.data.begin(), block.data.end());
  }
  ASSERT_GE(heard.size(), 340u);
  EXPECT_EQ(std::count(heard.begin(), heard.begin() + 300, 200), 300);
  EXPECT_EQ(std::count(heard.begin() + 300, heard.begin() + 339, 230),
            39);  // the player sets the last byte to 128

  // A restart after a speed change releases and loads again.
  release_diphone_voice(*rt);
  audio().clear_captured();
  speak_phonetic(*rt, "[ka ]", false);
  EXPECT_TRUE(audio().captured().empty());
  EXPECT_EQ(load_diphone_voice(*rt, 2), 0);
}

// The shipped Sonara.ini names the generated folders with "@\", the program's
// own folder: a fresh build loads its voice without any setting of the user.
TEST_F(DiphoneLoad, ShippedFoldersWithTheProgramShorthand) {
  const fs::path built = fs::path(CANTORIA_BINARY_DIR) / "voz";
  if (!fs::exists(built / "difones" / "DIFONES2.IND")) GTEST_SKIP() << "voice data not generated";
  rt->config.program_dir = CANTORIA_BINARY_DIR;
  configure("@\\voz\\letras", "@\\voz\\difones");
  ASSERT_EQ(load_diphone_voice(*rt, 3), 0);
  EXPECT_GT(rt->translator.units.index.size(), 300u);
  audio().clear_captured();
  speak_phonetic(*rt, translate_to_phonetic(*rt, "bom dia"), false);
  size_t samples = 0;
  for (const auto& block : audio().captured()) samples += block.data.size();
  EXPECT_GT(samples, 2000u);  // two words of diphone sound, not a click
}

}  // namespace
}  // namespace cantoria
