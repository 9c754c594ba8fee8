// From window events to key-queue bytes. Keys are typed in the runner's
// notation, so each case goes through the same events a backend posts.
#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_runtime.h"
#include "console/console.h"
#include "platform/headless/key_notation.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using Bytes = std::vector<int>;

// Types the keys straight into the console's event handling.
void type(ConsoleRuntime& rt, std::string_view keys) {
  std::vector<platform::ScriptedKey> parsed;
  std::string error;
  ASSERT_TRUE(platform::parse_key_notation(keys, parsed, error)) << error;
  for (const auto& key : parsed)
    for (const auto& e : key) console_dispatch_event(rt, e);
}

Bytes drain(ConsoleRuntime& rt) {
  Bytes out;
  while (rt.console.key_count > 0) out.push_back(key_queue_pop(rt.console));
  return out;
}

Bytes queued_by(std::string_view keys) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  type(*rt, keys);
  return drain(*rt);
}

TEST(KeyTranslation, KeysGiveTheirBytes) {
  struct Case {
    const char* keys;
    Bytes bytes;
  };
  const Case cases[] = {
      {"a", {'a'}},
      {"A", {'A'}},
      {"ã"_cp, {0xE3}},
      {"{Enter}", {13}},
      {"{Ctrl+Enter}", {10}},
      {"{Bksp}", {8}},
      {"{Ctrl+Bksp}", {127}},
      {"{Esc}", {27}},
      {"{Tab}", {9}},
      {"{Ctrl+a}", {1}},
      {"{Ctrl+z}", {26}},
      {"{F1}", {0, 59}},
      {"{Shift+F1}", {0, 59}},
      {"{Ctrl+F1}", {0, 94}},
      {"{F11}", {0, 69}},
      {"{F12}", {0, 70}},
      {"{Ctrl+F12}", {0, 105}},
      {"{Ins}", {0, 82}},
      {"{Shift+Ins}", {0, 254}},
      {"{Ctrl+Ins}", {0, 255}},
      {"{Del}", {0, 83}},
      {"{Ctrl+Del}", {0, 83}},
      {"{Home}", {0, 71}},
      {"{Ctrl+End}", {0, 117}},
      {"{PgUp}", {0, 73}},
      {"{Ctrl+PgUp}", {0, 132}},
      {"{Ctrl+PgDn}", {0, 118}},
      {"{Up}", {0, 72}},
      {"{Ctrl+Down}", {0, 114}},
      {"{Ctrl+Left}", {0, 115}},
      {"{Right}", {0, 77}},
      {"{Alt+Left}", {0, 75}},  // the one system key that reaches the console, plain code
      {"{Alt+Right}", {0, 77}},
      {"{Ctrl+Alt+Left}", {0, 115}},
      {"{Ctrl+Alt+q}", {0, 16}},
      {"{Ctrl+Alt+a}", {0, 30}},
      {"{Ctrl+Alt+z}", {0, 44}},
      {"{Ctrl+Alt+0}", {0, 129}},
      {"{Ctrl+Alt+1}", {0, 120}},
      {"{Ctrl+Alt+9}", {0, 128}},
      {"{Alt+q}", {}},  // Alt alone keeps its system meaning
      {"{Alt+F4}", {}},
      {"{F10}", {}},  // the system's menu key
      {"{Ctrl+F10}", {}},
      {"{Shift}", {}},
      {"{Ctrl+\\}", {28}},
      {"{Ctrl+]}", {29}},
      {"{Ctrl+[}", {27}},
      {"\\][", {'\\', ']', '['}},
      {"{Ctrl+Alt+Bksp}", {}},  // the Break chord (ends the program)
  };
  for (const Case& c : cases) EXPECT_EQ(queued_by(c.keys), c.bytes) << c.keys;
}

TEST(KeyTranslation, MouseButtonsAndWheelAreKeys) {
  EXPECT_EQ(queued_by("{LClick}{RClick}{MClick}{WheelUp}{WheelDown}"), (Bytes{13, 27, 0, 67, 0, 72, 0, 80}));

  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  platform::Event still;
  still.type = platform::EventType::MouseWheel;
  still.wheel = 0;
  console_dispatch_event(*rt, still);
  EXPECT_EQ(drain(*rt), Bytes{});
}

TEST(KeyTranslation, TheClickThatActivatesTheWindowIsSwallowed) {
  // Focus arrives with a button held: that click only brings the window up.
  EXPECT_EQ(queued_by("{FocusHeld}{LClick}{LClick}"), Bytes{13});
  EXPECT_EQ(queued_by("{FocusHeld}{WheelUp}{RClick}"), Bytes{27});
  // Losing the focus forgets the pending swallow; a plain focus sets none.
  EXPECT_EQ(queued_by("{FocusHeld}{Blur}{LClick}"), Bytes{13});
  EXPECT_EQ(queued_by("{Focus}{LClick}"), Bytes{13});
}

TEST(KeyQueue, AKeyThatDoesNotFitIsDroppedWhole) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  type(*rt, std::string(63, 'x'));
  type(*rt, "{F1}");  // two bytes, one free: dropped
  EXPECT_EQ(rt->console.key_count, 63);
  type(*rt, "y");  // one byte still fits
  EXPECT_EQ(rt->console.key_count, 64);
  type(*rt, "z{LClick}{Up}");  // full: everything dropped
  const Bytes bytes = drain(*rt);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes.back(), 'y');
  EXPECT_EQ(bytes.front(), 'x');
}

TEST(KeyQueue, ReadingTakesTheFirstByteAndKeepsTheOrder) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  type(*rt, "a{F1}b");
  EXPECT_TRUE(console_key_waiting(*rt));
  EXPECT_EQ(rt->console.key_count, 4);  // testing does not take
  EXPECT_EQ(console_read_key(*rt), 'a');
  EXPECT_EQ(console_read_key(*rt), 0);
  EXPECT_EQ(console_read_key(*rt), 59);
  EXPECT_EQ(console_read_key(*rt), 'b');
  EXPECT_FALSE(console_key_waiting(*rt));
}

TEST(KeyQueue, EachKeyKeepsTheModifiersItWasPressedWith) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  // All typed before the first is read, as a fast typist does.
  type(*rt, "{Shift+a}{Ctrl+b}{Shift+Left}c{Ctrl+Alt+F9}{Ctrl+Shift+F9}{Ctrl+F9}");
  struct Expected {
    int byte;
    uint8_t mods;
  };
  using platform::kModAlt, platform::kModControl, platform::kModShift;
  const Expected expected[] = {{'A', kModShift},
                               {2, kModControl},
                               {0, kModShift},
                               {75, kModShift},
                               {'c', 0},
                               {0, kModControl | kModAlt},
                               {102, kModControl | kModAlt},
                               {0, kModControl | kModAlt},
                               {102, kModControl | kModAlt},  // the second chord of Control+Alt+F9
                               {0, kModControl},
                               {102, kModControl}};
  for (const Expected& e : expected) {
    ASSERT_EQ(console_read_key(*rt), e.byte);
    EXPECT_EQ(console_key_modifiers(*rt), e.mods) << "byte " << e.byte;
  }
}

TEST(KeyTranslation, ControlBreakEndsTheProgramWhileTheBreakCheckIsOn) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  auto later = testing::make_layer_runtime<ConsoleRuntime>();
  later->console.break_check = false;  // after the program's normal end
  type(*later, "{Ctrl+Break}");
  EXPECT_EQ(drain(*later), Bytes{});
  EXPECT_FALSE(later->quitting);

  type(*rt, "x{Ctrl+Break}");
  EXPECT_TRUE(rt->quitting);
  EXPECT_EQ(rt->exit_status, 0);
  EXPECT_EQ(console_read_key(*rt), kQuitKey);  // the x went with the program

  // Terminals have no Break key: Control+Alt+Backspace is the chord there,
  // and the window takes it too.
  auto chord = testing::make_layer_runtime<ConsoleRuntime>();
  type(*chord, "{Ctrl+Alt+Bksp}");
  EXPECT_TRUE(chord->quitting);
}

// Braille typing lives with the forms; the key translation reaches it
// through ConsoleRuntime::braille. A stand-in in mode 1 that takes no key.
class BrailleStandIn : public BrailleInput {
 public:
  int mode() const override { return mode_; }
  void set_mode(int mode) override { modes.push_back(mode_ = mode); }
  bool key_event(const platform::Event&) override { return false; }
  std::vector<int> modes;

 private:
  int mode_ = 1;
};

TEST(KeyTranslation, BrailleModeLeavesLettersAndSpaceToTheChords) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  BrailleStandIn braille;
  rt->braille = &braille;
  // Characters of letters and the space bar are not typed directly; with
  // Control held a letter key is no braille key.
  type(*rt, "{Ctrl+a}1{F2}");
  EXPECT_EQ(drain(*rt), (Bytes{1, '1', 0, 60}));
  platform::Event c;
  c.type = platform::EventType::Char;
  for (uint8_t ch : {'a', 'Z', ' '}) {
    c.ch = ch;
    console_dispatch_event(*rt, c);
  }
  EXPECT_EQ(drain(*rt), Bytes{});
  // Control+Alt+F11 steps the mode, Control+Alt+F12 ends it; Control+Shift
  // with the same keys does the same where the desktop keeps Control+Alt+Fn.
  type(*rt, "{Ctrl+Alt+F11}{Ctrl+Alt+F12}{Ctrl+Shift+F11}{Ctrl+Shift+F12}");
  EXPECT_EQ(braille.modes, (std::vector<int>{2, 0, 1, 0}));
  EXPECT_EQ(drain(*rt), Bytes{});
}

}  // namespace
}  // namespace cantoria
