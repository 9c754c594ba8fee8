// MSAA and SENSOR as scripts write them: the sub-command words, their
// variables and numbers, and what fails the line.
#include <gtest/gtest.h>

#include <memory>

#include "interpreter_fixture.h"
#include "text/literal.h"

namespace cantoria {
namespace {

class PointObject final : public platform::AccessibleObject {
 public:
  bool read(platform::AccessibleInfo& out) override {
    out.has_area = true;
    out.left = 11;
    out.top = 22;
    out.width = 33;
    out.height = 44;
    out.has_name = true;
    out.name = "Salvar";
    out.has_role = true;
    out.role = platform::kRolePushButton;
    out.has_state = true;
    out.unavailable = true;
    out.has_value = true;
    out.value = "v";
    return true;
  }
};

class PointDesktop final : public platform::AccessibilityService {
 public:
  bool listen(bool) override { return true; }
  void take_events(std::vector<platform::AccessibilityEvent>&) override {}
  std::shared_ptr<platform::AccessibleObject> object_at(int x, int) override {
    if (x < 0) return nullptr;
    return std::make_shared<PointObject>();
  }
};

class AccessTest : public testing::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    rt.access.service = std::make_unique<PointDesktop>();
    rt.access.load_port = [](std::string&) { return nullptr; };
  }
};

TEST_F(AccessTest, PropertiesOfTheElementAtAPoint) {
  ASSERT_TRUE(run({"msaa monitora", "seja $x 5", "MSAA CAPTURA $x 7", "msaa nomen", "MSAA TIPO t",
                   "MSAA ESTADO e", "MSAA VALOR v", "MSAA CÓDIGO c"_cp, "MSAA CODIGO d", "MSAA AREA a b l h",
                   "msaa checa k", "msaa fim"}));
  EXPECT_EQ(var('N'), "Salvar");
  EXPECT_EQ(var('T'), "botão de ação"_cp);
  EXPECT_EQ(var('E'), "indisponível"_cp);
  EXPECT_EQ(var('V'), "v");
  EXPECT_EQ(var('C'), "43");
  EXPECT_EQ(var('D'), "43");
  EXPECT_EQ(var('A') + " " + var('B') + " " + var('L') + " " + var('H'), "11 22 33 44");
  EXPECT_EQ(var('K'), "0");
}

TEST_F(AccessTest, AreaStoresTheEdgesBeforeAVariableFails) {
  ASSERT_TRUE(run({"MSAA CAPTURA 1 1"}));
  EXPECT_FALSE(run({"seja a \"\"", "seja b \"\"", "MSAA AREA a b"}));
  EXPECT_EQ(var('A'), "11");
  EXPECT_EQ(var('B'), "22");
}

TEST_F(AccessTest, NothingAtThePointClearsAllButTheArea) {
  ASSERT_TRUE(
      run({"MSAA CAPTURA 1 1", "MSAA CAPTURA -5 0", "MSAA NOME n", "MSAA CODIGO c", "MSAA AREA a b w h"}));
  EXPECT_EQ(var('N'), "");
  EXPECT_EQ(var('C'), "0");
  EXPECT_EQ(var('W'), "33");
}

TEST_F(AccessTest, LinesThatFail) {
  for (const char* line : {"MSAA", "MSAA XIS v", "MSAA CAPTURA 10", "MSAA CAPTURA dez 10",
                           "MSAA CAPTURA 1.5 2", "MSAA NOME", "MSAA CHECA 5", "SENSOR"}) {
    EXPECT_FALSE(run({line})) << line;
  }
}

TEST_F(AccessTest, SensorWithoutThePortLibrary) {
  ASSERT_TRUE(run({"SENSOR s"}));
  EXPECT_EQ(var('S'), "0");
  const std::vector<std::string> heard = said();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "inpout32.dll não disponível."_cp), heard.end());
}

}  // namespace
}  // namespace cantoria
