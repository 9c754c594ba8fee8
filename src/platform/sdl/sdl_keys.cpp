#include "platform/sdl/sdl_keys.h"

#include "platform/events.h"
#include "text/encoding.h"

namespace cantoria::platform::sdl {

uint8_t modifiers_from_sdl(uint16_t sdl_mods) {
  uint8_t m = 0;
  if (sdl_mods & KMOD_SHIFT) m |= kModShift;
  if (sdl_mods & KMOD_CTRL) m |= kModControl;
  if (sdl_mods & KMOD_ALT) m |= kModAlt;
  return m;
}

namespace {

// Keypad keys: the digit key with Num Lock on, the navigation key without.
struct KeypadKey {
  SDL_Keycode sym;
  uint16_t with_numlock;
  uint16_t without;
};
constexpr KeypadKey kKeypad[] = {
    {SDLK_KP_0, 0x60, vk::kInsert}, {SDLK_KP_1, 0x61, vk::kEnd},         {SDLK_KP_2, 0x62, vk::kDown},
    {SDLK_KP_3, 0x63, vk::kNext},   {SDLK_KP_4, 0x64, vk::kLeft},        {SDLK_KP_5, 0x65, 0x0C},
    {SDLK_KP_6, 0x66, vk::kRight},  {SDLK_KP_7, 0x67, vk::kHome},        {SDLK_KP_8, 0x68, vk::kUp},
    {SDLK_KP_9, 0x69, vk::kPrior},  {SDLK_KP_PERIOD, 0x6E, vk::kDelete},
};

struct FixedKey {
  SDL_Keycode sym;
  uint16_t vk;
};
constexpr FixedKey kFixed[] = {
    {SDLK_BACKSPACE, vk::kBack},
    {SDLK_TAB, vk::kTab},
    {SDLK_RETURN, vk::kReturn},
    {SDLK_KP_ENTER, vk::kReturn},
    {SDLK_RETURN2, vk::kReturn},
    {SDLK_ESCAPE, vk::kEscape},
    {SDLK_SPACE, vk::kSpace},
    {SDLK_PAGEUP, vk::kPrior},
    {SDLK_PAGEDOWN, vk::kNext},
    {SDLK_END, vk::kEnd},
    {SDLK_HOME, vk::kHome},
    {SDLK_LEFT, vk::kLeft},
    {SDLK_UP, vk::kUp},
    {SDLK_RIGHT, vk::kRight},
    {SDLK_DOWN, vk::kDown},
    {SDLK_INSERT, vk::kInsert},
    {SDLK_DELETE, vk::kDelete},
    {SDLK_LSHIFT, vk::kShift},
    {SDLK_RSHIFT, vk::kShift},
    {SDLK_LCTRL, vk::kControl},
    {SDLK_RCTRL, vk::kControl},
    {SDLK_LALT, vk::kMenu},
    {SDLK_RALT, vk::kMenu},
    {SDLK_CANCEL, vk::kCancel},
    {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_LEFTBRACKET, vk::kOpenBracket},
    {SDLK_BACKSLASH, vk::kBackslash},
    {SDLK_RIGHTBRACKET, vk::kCloseBracket},
};

}  // namespace

uint16_t vk_from_sdl(SDL_Keycode sym, SDL_Scancode scancode, uint16_t sdl_mods) {
  // Function keys by their position: with Control+Alt the X keymap gives
  // them the symbols that switch consoles, and the chord must still arrive.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return uint16_t(vk::kF1 + (scancode - SDL_SCANCODE_F1));
  if (sym >= SDLK_a && sym <= SDLK_z) return uint16_t('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return uint16_t('0' + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return uint16_t(vk::kF1 + (sym - SDLK_F1));
  // Control+Pause is the Break key.
  if (sym == SDLK_PAUSE) return (sdl_mods & KMOD_CTRL) ? vk::kCancel : 0x13;
  for (const FixedKey& k : kFixed)
    if (k.sym == sym) return k.vk;
  for (const KeypadKey& k : kKeypad)
    if (k.sym == sym) return (sdl_mods & KMOD_NUM) ? k.with_numlock : k.without;
  // Layouts whose letter keys type no Latin letter still need the keys
  // (braille typing, Alt codes): take the key's position instead.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return uint16_t('A' + (scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return uint16_t('1' + (scancode - SDL_SCANCODE_1));
  if (scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

uint8_t control_char_for_key(uint16_t key, uint8_t mods) {
  const bool control = mods & kModControl;
  const bool alt = mods & kModAlt;
  if (alt) return 0;
  switch (key) {
    case vk::kReturn:
      return 13;
    case vk::kEscape:
      return 27;
    case vk::kTab:
      return 9;
    case vk::kBack:
      return 8;
    default:
      break;
  }
  if (control && key >= 'A' && key <= 'Z') return uint8_t(key - 'A' + 1);
  if (control && key == vk::kOpenBracket) return 27;
  if (control && key == vk::kBackslash) return 28;
  if (control && key == vk::kCloseBracket) return 29;
  return 0;
}

bool text_input_counts(uint8_t mods) {
  const bool control = mods & kModControl;
  const bool alt = mods & kModAlt;
  return control == alt;
}

int cp1252_text_bytes(std::string_view utf8, uint8_t* out, int capacity) {
  int n = 0;
  size_t i = 0;
  while (i < utf8.size() && n < capacity) {
    const uint8_t lead = uint8_t(utf8[i]);
    uint32_t cp = lead;
    size_t len = 1;
    if (lead >= 0xF0) {
      len = 4;
      cp = lead & 0x07;
    } else if (lead >= 0xE0) {
      len = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
      len = 2;
      cp = lead & 0x1F;
    }
    if (i + len > utf8.size()) break;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(utf8[i + k]) & 0x3F);
    i += len;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) continue;
    const int byte = unicode_to_cp1252(cp);
    if (byte >= 32 && byte != 127) out[n++] = uint8_t(byte);
  }
  return n;
}

}  // namespace cantoria::platform::sdl
