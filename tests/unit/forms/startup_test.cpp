// The library start-up: the speed, the legacy flag, the folders and the
// magnifier from Sonara.ini, and a voice that cannot load.
#include "forms/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "../test_runtime.h"
#include "forms/forms_runtime.h"

namespace cantoria {
namespace {

// The library start-up over a headless runtime, with the recorded voice the
// build generates (so the diphone voice loads).
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = testing::make_layer_runtime<FormsRuntime>();
    library_module_start(*rt);
  }
  void start(const std::string& ini) {
    testing::use_test_config(*rt, voice + ini);
    library_startup(*rt, 0, "c:\\mensagens");
  }
  const std::string voice = std::string("[TRADUTOR]\nDIRLETRAS=") + CANTORIA_BINARY_DIR +
                            "/voz/letras\nDIRDIFONES=" + CANTORIA_BINARY_DIR + "/voz/difones\n";
  std::unique_ptr<FormsRuntime> rt;
};

TEST_F(Startup, SpeedComesFromTheSettingsWithinOneToFive) {
  struct Case {
    const char* setting;
    int speed;
  } cases[] = {{"", 3},
               {"VELOCIDADE=1\n", 1},
               {"VELOCIDADE=5\n", 5},
               {"VELOCIDADE=9\n", 3},
               {"VELOCIDADE=0\n", 3},
               {"VELOCIDADE=rapida\n", 3}};
  for (const auto& c : cases) {
    start(c.setting);
    EXPECT_EQ(rt->config.speed.speed, c.speed) << c.setting;
  }
  library_shutdown(*rt);
  // A speed given by the caller (the line input's speed keys) wins.
  library_startup(*rt, 2, "");
  EXPECT_EQ(rt->config.speed.speed, 2);
}

TEST_F(Startup, LegacyFlagAndFoldersAfterStartUp) {
  EXPECT_TRUE(rt->config.legacy_lookup);
  start("[SONARA]\nLEGADO=sim\n");
  EXPECT_TRUE(rt->config.legacy_lookup);
  EXPECT_EQ(rt->speech.message_dir, "c:\\mensagens\\");
  EXPECT_EQ(rt->speech.letters_dir, std::string(CANTORIA_BINARY_DIR) + "/voz/letras\\");
  start("[SONARA]\nLEGADO=N\n");
  EXPECT_FALSE(rt->config.legacy_lookup);
  start("");
  EXPECT_FALSE(rt->config.legacy_lookup);
  EXPECT_FALSE(rt->speech.server_active);
}

TEST_F(Startup, MagnifierZoomFromTheLowVisionSection) {
  struct Case {
    const char* setting;
    int zoom;
  } cases[] = {{"", 0},
               {"[BAIXAVISAO]\nAMPLIACAO=4\n", 4},
               {"[BAIXAVISAO]\nAMPLIACAO=11\n", 3},
               {"[BAIXAVISAO]\nAMPLIACAO=grande\n", 3},
               {"[BAIXAVISAO]\nAMPLIACAO=0\n", 0}};
  for (const auto& c : cases) {
    rt->forms.magnifier.zoom = 0;
    start(c.setting);
    EXPECT_EQ(rt->forms.magnifier.zoom, c.zoom) << c.setting;
  }
  start("[BAIXAVISAO]\nAMPLIACAO=2\nCORLETRA=20\nCORFUNDO=1\n");
  EXPECT_EQ(rt->forms.magnifier.text_colour, 14);  // out of range: the default
  EXPECT_EQ(rt->forms.magnifier.background_colour, 1);
}

TEST_F(Startup, ReducedBuildHasNoMagnifier) {
  rt->config.variant = kReducedBuild;
  start("[BAIXAVISAO]\nAMPLIACAO=4\n");
  EXPECT_EQ(rt->forms.magnifier.zoom, 0);
}

TEST(StartupFailure, AVoiceThatCannotLoadSaysWhyWaitsForEnterAndEndsTheProgram) {
  auto rt = testing::make_layer_runtime<FormsRuntime>("{Enter}");
  library_module_start(*rt);
  testing::use_test_config(*rt, "[TRADUTOR]\nDIRLETRAS=/nao/existe\n");
  library_startup(*rt, 0, "");
  EXPECT_TRUE(rt->quitting);
  EXPECT_EQ(rt->exit_status, 1);
  EXPECT_FALSE(testing::headless_window(*rt).input_ended());  // Enter was read
  EXPECT_NE(console_screen_text(*rt).find("Erro de inicializa"), std::string::npos);
}

}  // namespace
}  // namespace cantoria
