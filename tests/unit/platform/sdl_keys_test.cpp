// SDL keys as the console expects them: virtual-key codes, the characters
// key-downs type by themselves, and which text input counts as typing.
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include "platform/events.h"

namespace cantoria::platform::sdl {
namespace {

TEST(SdlKeys, VirtualKeyCodes) {
  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    uint16_t mods;
    uint16_t expected;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 0, 'A'},
      {SDLK_z, SDL_SCANCODE_Z, KMOD_SHIFT, 'Z'},
      {SDLK_q, SDL_SCANCODE_A, 0, 'Q'},  // the layout's letter, not the position
      {0x430, SDL_SCANCODE_F, 0, 'F'},   // a Cyrillic layout: the position
      {SDLK_0, SDL_SCANCODE_0, 0, '0'},
      {SDLK_9, SDL_SCANCODE_9, 0, '9'},
      {SDLK_F1, SDL_SCANCODE_F1, 0, vk::kF1},
      {SDLK_F10, SDL_SCANCODE_F10, 0, vk::kF10},
      {SDLK_F12, SDL_SCANCODE_F12, 0, vk::kF12},
      // With Control+Alt the X keymap names F9 "switch to console 9"; the
      // key's position still says F9.
      {SDLK_UNKNOWN, SDL_SCANCODE_F9, KMOD_LCTRL | KMOD_LALT, vk::kF1 + 8},
      {0x40000000 | 0x1000008E, SDL_SCANCODE_F11, KMOD_LCTRL | KMOD_LALT, vk::kF11},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, vk::kBackslash},
      {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, vk::kCloseBracket},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, vk::kOpenBracket},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, vk::kReturn},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, vk::kReturn},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, vk::kBack},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_SHIFT, vk::kInsert},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, vk::kPrior},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, vk::kCancel},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, 0x13},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, 0, vk::kUp},
      {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, 0x68},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, vk::kDelete},
      {SDLK_MODE, SDL_SCANCODE_MODE, 0, 0},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sym));
    EXPECT_EQ(vk_from_sdl(c.sym, c.scancode, c.mods), c.expected);
  }
  EXPECT_EQ(modifiers_from_sdl(KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT), kModShift | kModControl | kModAlt);
  EXPECT_EQ(modifiers_from_sdl(KMOD_MODE | KMOD_NUM), 0);  // AltGr is not Alt
}

TEST(SdlKeys, CharactersTypedByKeyDowns) {
  struct Case {
    uint16_t vk;
    uint8_t mods;
    uint8_t expected;
  } cases[] = {
      {vk::kReturn, 0, 13},
      {vk::kReturn, kModControl, 13},  // the console makes it 10
      {vk::kEscape, 0, 27},
      {vk::kTab, kModShift, 9},
      {vk::kBack, 0, 8},
      {'A', kModControl, 1},
      {'Z', kModControl | kModShift, 26},
      {'A', 0, 0},
      {'A', kModControl | kModAlt, 0},
      {vk::kReturn, kModAlt, 0},
      {'5', kModControl, 0},
      {vk::kF1, kModControl, 0},
      {vk::kBackslash, kModControl, 28},
      {vk::kCloseBracket, kModControl, 29},
      {vk::kOpenBracket, kModControl, 27},
      {vk::kBackslash, 0, 0},
      {vk::kBackslash, kModControl | kModAlt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vk " << c.vk << " mods " << int(c.mods));
    EXPECT_EQ(control_char_for_key(c.vk, c.mods), c.expected);
  }
  EXPECT_TRUE(text_input_counts(0));
  EXPECT_TRUE(text_input_counts(kModShift));
  EXPECT_TRUE(text_input_counts(kModControl | kModAlt));
  EXPECT_FALSE(text_input_counts(kModAlt));
  EXPECT_FALSE(text_input_counts(kModControl));
}

TEST(SdlKeys, TextInputBecomesCodePageBytes) {
  uint8_t out[8];
  // "aã€ç" plus an arrow and a tab, which the console does not get as text.
  const char text[] = "a\xc3\xa3\xe2\x82\xac\xe2\x86\x90\t\xc3\xa7";
  ASSERT_EQ(cp1252_text_bytes(text, out, 8), 4);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 0xE3);
  EXPECT_EQ(out[2], 0x80);
  EXPECT_EQ(out[3], 0xE7);
  EXPECT_EQ(cp1252_text_bytes(text, out, 2), 2);
  EXPECT_EQ(cp1252_text_bytes("\xc3", out, 8), 0);  // cut in the middle of a character
}

}  // namespace
}  // namespace cantoria::platform::sdl
