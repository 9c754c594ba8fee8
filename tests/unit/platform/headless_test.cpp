// The backend table and the headless backend's clock and key delivery.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "environment_shim.h"
#include "platform/backend.h"
#include "platform/headless/key_notation.h"

namespace cantoria::platform {
namespace {

TEST(BackendTable, HeadlessOnlyWhenNamedAndEveryServicePresent) {
  PlatformOptions options;
  options.backends = {"headless"};
  std::string error;
  auto p = make_platform(options, error);
  ASSERT_TRUE(p) << error;
  EXPECT_STREQ(p->name, "headless");
  EXPECT_TRUE(p->window && p->audio && p->clock && p->clipboard && p->system);

  // Probing the table never lands on headless, whatever else fails.
  options.backends.clear();
  ::unsetenv("CANTORIA_BACKEND");
  if (auto probed = make_platform(options, error)) {
    EXPECT_STRNE(probed->name, "headless");
  }
}

TEST(BackendTable, TheEnvironmentNamesBackendsAndAudioDrivers) {
  ::setenv("CANTORIA_BACKEND", " nada , headless", 1);
  ::setenv("CANTORIA_AUDIO", "null", 1);
  std::string error;
  auto p = make_platform(PlatformOptions{}, error);
  ::unsetenv("CANTORIA_BACKEND");
  ::unsetenv("CANTORIA_AUDIO");
  ASSERT_TRUE(p) << error;
  EXPECT_STREQ(p->name, "headless");
  EXPECT_STREQ(p->audio_name, "headless");  // a backend's own audio wins over the table
}

TEST(BackendTable, AProbeThatFailsIsSkippedWithItsReason) {
  // Without a display or a terminal nothing probes true; named, a backend
  // is tried without its probe.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("CANTORIA_BACKEND");
  std::string error;
  auto p = make_platform(PlatformOptions{}, error);
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  if (p) {
#ifdef _WIN32
    EXPECT_STREQ(p->name, "win32");  // the window system is always there
#else
    EXPECT_STREQ(p->name, "terminal");  // only when the test itself runs in a terminal
#endif
  } else {
    EXPECT_NE(error.find("sem terminal"), std::string::npos) << error;
  }
}

TEST(BackendTable, UnknownNamesAreReportedWithTheRest) {
  PlatformOptions options;
  options.backends = {"nada"};
  std::string error;
  EXPECT_FALSE(make_platform(options, error));
  EXPECT_NE(error.find("nada: interface desconhecida"), std::string::npos) << error;

  options.backends = {"nada", "headless"};  // the next in order is tried
  auto p = make_platform(options, error);
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->name, "headless");
}

struct Headless {
  explicit Headless(std::string_view keys = {}) {
    HeadlessOptions options;
    options.fast_clock = true;
    std::string error;
    EXPECT_TRUE(parse_key_notation(keys, options.scripted_keys, error));
    p = make_headless_platform(options);
    window = static_cast<HeadlessWindow*>(p->window.get());
    clock = static_cast<HeadlessClock*>(p->clock.get());
    p->input.ready = true;  // what the console says once its window is up
  }
  // What the console publishes before each wait.
  void wait(int timeout_ms, bool key_wanted) {
    p->input.key_wanted = key_wanted;
    window->wait(timeout_ms);
  }
  int drain() {
    int n = 0;
    Event e;
    while (p->events.pop(e)) ++n;
    return n;
  }
  std::unique_ptr<Platform> p;
  HeadlessWindow* window;
  HeadlessClock* clock;
};

TEST(HeadlessClock, AWaitWithoutTimeOutJumpsToTheNextDeadline) {
  Headless h;
  int calls = 0;
  const int id = h.clock->add_listener([&](uint64_t now) -> uint64_t {
    ++calls;
    return now < 250 ? 250 : kNoDeadline;
  });
  h.wait(-1, false);
  EXPECT_EQ(h.clock->now_ms(), 250u);
  h.wait(100, false);  // no deadline left: the time-out bounds it
  EXPECT_EQ(h.clock->now_ms(), 350u);
  h.clock->remove_listener(id);
  const int before = calls;
  h.wait(10, false);
  EXPECT_EQ(calls, before);
}

TEST(HeadlessClock, WakeEndsAWaitWithoutAdvancingTime) {
  Headless h;
  h.window->wake();
  h.wait(5000, false);
  EXPECT_EQ(h.clock->now_ms(), 0u);
}

TEST(HeadlessKeys, TypedIntoAnEmptyQueueOrWhenTheProgramBlocks) {
  Headless h("ab");
  h.p->input.keys_queued = 1;  // the console still holds a byte
  h.wait(10, false);
  EXPECT_EQ(h.drain(), 0);
  h.wait(10, true);         // blocking for a key always types the next
  EXPECT_EQ(h.drain(), 3);  // down, character, up
  h.p->input.keys_queued = 0;
  h.wait(10, false);
  EXPECT_EQ(h.drain(), 3);
  EXPECT_EQ(h.window->keys_left(), 0u);

  h.wait(10, false);  // nothing left, nobody blocks: time passes
  EXPECT_EQ(h.drain(), 0);
  EXPECT_FALSE(h.window->input_ended());
  h.wait(-1, true);  // a key wanted and none left: the window closes
  Event e;
  ASSERT_TRUE(h.p->events.pop(e));
  EXPECT_EQ(e.type, EventType::Close);
  EXPECT_TRUE(h.window->input_ended());
}

TEST(HeadlessKeys, NothingIsTypedBeforeTheConsoleIsReady) {
  Headless h("a");
  h.p->input.ready = false;
  h.wait(10, false);
  h.wait(10, true);
  EXPECT_EQ(h.drain(), 0);
  EXPECT_FALSE(h.window->input_ended());
  h.p->input.ready = true;
  h.wait(10, true);
  EXPECT_EQ(h.drain(), 3);
}

TEST(HeadlessKeys, AWaitHoldsTheNextKeyBackForItsTime) {
  Headless h("a{Wait 1500}b");
  h.wait(-1, true);
  EXPECT_EQ(h.drain(), 3);
  EXPECT_EQ(h.clock->now_ms(), 0u);

  // A command that waits in short steps sees no key until the time is up.
  for (int step = 0; step < 2; ++step) {
    h.wait(600, false);
    EXPECT_EQ(h.drain(), 0) << "at " << h.clock->now_ms();
  }
  h.wait(600, false);  // ends early, when the key is due
  EXPECT_EQ(h.clock->now_ms(), 1500u);
  h.wait(600, false);
  EXPECT_EQ(h.drain(), 3);

  // A program blocked for a key gets it when it is due, not the end of input.
  Headless blocked("{Wait 250}x");
  blocked.wait(-1, true);
  EXPECT_FALSE(blocked.window->input_ended());
  EXPECT_EQ(blocked.clock->now_ms(), 250u);
  blocked.wait(-1, true);
  EXPECT_EQ(blocked.drain(), 3);
}

}  // namespace
}  // namespace cantoria::platform
