// The right button over the window, as the console takes it: in the reduced
// build a glass that follows the pointer while the button is held and types
// nothing, enlarged as AMPLIF says; in the full build the Escape key.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../test_runtime.h"
#include "config/build_variant.h"
#include "console/console.h"
#include "platform/headless/headless.h"

namespace cantoria {
namespace {

using platform::Event;
using platform::EventType;
using platform::MagnifyingGlass;

// The headless window, keeping every glass it was asked to draw (nullopt:
// the glass went away).
class GlassWindow : public platform::HeadlessWindow {
 public:
  using HeadlessWindow::HeadlessWindow;
  void set_magnifying_glass(const MagnifyingGlass* glass) override {
    calls.push_back(glass ? std::optional<MagnifyingGlass>(*glass) : std::nullopt);
  }
  std::vector<std::optional<MagnifyingGlass>> calls;
};

struct Glass {
  std::unique_ptr<platform::Window> headless;  // outlives the runtime: the sound sink wakes it
  std::unique_ptr<ConsoleRuntime> rt = testing::make_layer_runtime<ConsoleRuntime>();
  GlassWindow* window = nullptr;

  Glass(const BuildVariant& variant, std::string_view ini) {
    platform::Platform& p = *rt->platform;
    auto glass =
        std::make_unique<GlassWindow>(p.events, p.input, static_cast<platform::HeadlessClock&>(*p.clock),
                                      std::vector<platform::ScriptedKey>{});
    window = glass.get();
    headless = std::move(p.window);
    p.window = std::move(glass);
    rt->config.variant = variant;
    testing::use_test_config(*rt, ini);
    ensure_console_window(*rt);
  }
  void send(const std::vector<Event>& events) {
    for (const Event& e : events) console_dispatch_event(*rt, e);
  }
};

Event press(int8_t button, int x = 0, int y = 0) {
  return {.type = EventType::MouseButton, .button = button, .x = int16_t(x), .y = int16_t(y)};
}
Event release(int8_t button) {
  return {.type = EventType::MouseRelease, .button = button};
}
Event move(int x, int y) {
  return {.type = EventType::MouseMove, .x = int16_t(x), .y = int16_t(y)};
}

TEST(MagnifyingGlassConsole, ReducedBuildShowsTheGlassWhileTheRightButtonIsHeld) {
  Glass g(kReducedBuild, "");
  g.send({move(5, 5), release(2), press(2, 100, 50), move(300, 200), release(1), release(2), move(7, 7)});
  ASSERT_EQ(g.window->calls.size(), 3u) << "a move or release without the press draws nothing";
  EXPECT_EQ(g.window->calls[0]->factor, 2) << "AMPLIF absent";
  EXPECT_EQ(g.window->calls[0]->x, 100);
  EXPECT_EQ(g.window->calls[0]->y, 50);
  EXPECT_EQ(g.window->calls[1]->x, 300);
  EXPECT_EQ(g.window->calls[1]->y, 200);
  EXPECT_FALSE(g.window->calls[2]) << "the left button's release does not end it, the right one's does";
  EXPECT_EQ(g.rt->console.key_count, 0);

  // Losing the focus with the button still held ends the glass too.
  g.window->calls.clear();
  g.send({press(2, 1, 1), {.type = EventType::FocusLost}, move(2, 2)});
  ASSERT_EQ(g.window->calls.size(), 2u);
  EXPECT_FALSE(g.window->calls[1]);
}

TEST(MagnifyingGlassConsole, FactorIsTheFirstCharacterOfAmplifModuloEight) {
  struct Case {
    const char* value;
    int factor;
  } cases[] = {{"3", 3}, {"7", 7}, {"8", 0}, {"9", 1}, {"25", 2}, {"A", 1}, {"", 2}};
  for (const Case& c : cases) {
    Glass g(kReducedBuild, std::string("[VIDEO]\r\nAMPLIF=") + c.value + "\r\n");
    g.send({press(2)});
    ASSERT_EQ(g.window->calls.size(), 1u) << c.value;
    EXPECT_EQ(g.window->calls[0]->factor, c.factor) << "AMPLIF=" << c.value;
  }
}

TEST(MagnifyingGlassConsole, ButtonsAndWheelTypeKeysOnlyInTheFullBuild) {
  const std::vector<Event> mouse = {
      press(1), release(1), press(3), {.type = EventType::MouseWheel, .wheel = 120}, press(2), release(2)};
  Glass reduced(kReducedBuild, "");
  reduced.send(mouse);
  EXPECT_EQ(reduced.rt->console.key_count, 0);

  Glass full(kFullBuild, "");
  full.send(mouse);
  EXPECT_TRUE(full.window->calls.empty()) << "no glass in the full build";
  ASSERT_EQ(full.rt->console.key_count, 6) << "Enter, F9, Up, Escape";
  EXPECT_EQ(full.rt->console.keys[5], 27);
}

}  // namespace
}  // namespace cantoria
