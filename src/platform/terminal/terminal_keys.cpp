#include "platform/terminal/terminal_keys.h"

#include <algorithm>
#include <charconv>

#include "text/encoding.h"

namespace cantoria::platform::terminal {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Longer escape sequences than this are noise, not keys.
constexpr size_t kMaxSequence = 48;

void key(std::vector<Event>& out, uint16_t code, uint8_t mods, uint8_t ch = 0) {
  const bool alt = mods & kModAlt, control = mods & kModControl;
  if (code != 0)
    out.push_back({.type = EventType::KeyDown, .vk = code, .mods = mods, .system = alt && !control});
  if (ch != 0) out.push_back({.type = EventType::Char, .ch = ch, .mods = mods});
}

// The modifier parameter of xterm sequences: 1 + Shift 1, Alt 2, Control 4, Meta 8.
uint8_t mods_from_param(int p) {
  if (p < 2) return 0;
  const int bits = p - 1;
  uint8_t m = 0;
  if (bits & 1) m |= kModShift;
  if (bits & (2 | 8)) m |= kModAlt;
  if (bits & 4) m |= kModControl;
  return m;
}

uint16_t tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return vk::kHome;
    case 2:
      return vk::kInsert;
    case 3:
      return vk::kDelete;
    case 4:
    case 8:
      return vk::kEnd;
    case 5:
      return vk::kPrior;
    case 6:
      return vk::kNext;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return uint16_t(vk::kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return uint16_t(vk::kF1 + 5 + (n - 17));
    case 23:
      return vk::kF11;
    case 24:
      return vk::kF12;
    default:
      return 0;
  }
}

// Cursor keys and F1-F4 as a single final letter (CSI or SS3).
uint16_t letter_key(char c) {
  switch (c) {
    case 'A':
      return vk::kUp;
    case 'B':
      return vk::kDown;
    case 'C':
      return vk::kRight;
    case 'D':
      return vk::kLeft;
    case 'H':
      return vk::kHome;
    case 'F':
      return vk::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return uint16_t(vk::kF1 + (c - 'P'));
    default:
      return 0;
  }
}

// A character key with modifiers, as terminals report it when they report
// every modifier (xterm's modifyOtherKeys, CSI 27;m;c~, and CSI c;m u): the
// events a window sends for that key.
void modified_character(std::vector<Event>& out, int code, uint8_t mods) {
  if (code <= 0 || code > 0xFFFF) return;
  uint16_t vk_code = 0;
  uint8_t ch = 0;
  if (code >= 'a' && code <= 'z')
    vk_code = uint16_t(code - 'a' + 'A'), ch = uint8_t(code);
  else if (code >= 'A' && code <= 'Z')
    vk_code = uint16_t(code), ch = uint8_t(code), mods |= kModShift;
  else if (code >= '0' && code <= '9')
    vk_code = uint16_t(code), ch = uint8_t(code);
  else if (code == 13)
    vk_code = vk::kReturn, ch = 13;
  else if (code == 9)
    vk_code = vk::kTab, ch = 9;
  else if (code == 27)
    vk_code = vk::kEscape, ch = 27;
  else if (code == 8 || code == 127)
    vk_code = vk::kBack, ch = 8;
  else if (code == ' ')
    vk_code = vk::kSpace, ch = ' ';
  else if (code == '[')
    vk_code = vk::kOpenBracket;
  else if (code == '\\')
    vk_code = vk::kBackslash;
  else if (code == ']')
    vk_code = vk::kCloseBracket;
  else if (code >= 0x20)
    ch = code < 0x80 ? uint8_t(code) : uint8_t(std::max(0, unicode_to_cp1252(uint32_t(code))));
  const bool control = mods & kModControl, alt = mods & kModAlt;
  // What the character becomes with the modifiers, as on a desktop.
  if (alt && !control) ch = 0;
  if (control && !alt) {
    if (vk_code >= 'A' && vk_code <= 'Z')
      ch = uint8_t(vk_code - 'A' + 1);
    else if (vk_code == vk::kOpenBracket)
      ch = 27;
    else if (vk_code == vk::kBackslash)
      ch = 28;
    else if (vk_code == vk::kCloseBracket)
      ch = 29;
    else if (ch != 13 && ch != 9 && ch != 27 && ch != 8)
      ch = 0;
  }
  if (control && alt) ch = 0;
  if ((mods & kModShift) && ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 'a' + 'A');
  key(out, vk_code, mods, ch);
}

std::vector<int> params_of(std::string_view text) {
  std::vector<int> out;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find(';', at), text.size());
    int v = 0;
    std::from_chars(text.data() + at, text.data() + end, v);
    out.push_back(v);
    at = end + 1;
  }
  return out;
}

}  // namespace

void KeyDecoder::decode(std::vector<Event>& out, bool at_rest) {
  size_t at = 0;
  while (at < buffer_.size()) {
    const size_t used = decode_one(std::string_view(buffer_).substr(at), out, at_rest);
    if (used == 0) break;
    at += used;
  }
  buffer_.erase(0, at);
}

size_t KeyDecoder::decode_one(std::string_view in, std::vector<Event>& out, bool at_rest) {
  const uint8_t b = uint8_t(in[0]);
  if (b == kEsc) {
    if (in.size() == 1) {
      if (!at_rest) return 0;
      key(out, vk::kEscape, 0, 27);
      return 1;
    }
    const char next = in[1];
    if (next == '[') return decode_csi(in, out, at_rest);
    if (next == 'O') return decode_ss3(in, out, at_rest);
    if (uint8_t(next) == kEsc) {
      // Escape before a key's own sequence is that key with Alt (rxvt's
      // Control+Alt+F9 is ESC ESC [ 2 0 ^); before anything else it was
      // Escape typed twice.
      if (in.size() == 2 && !at_rest) return 0;
      const bool sequence_follows = in.size() >= 3 && (in[2] == '[' || in[2] == 'O');
      if (!sequence_follows) {
        key(out, vk::kEscape, 0, 27);
        return 1;
      }
    }
    // Escape before a key is how terminals send Alt with it. Alt keys type
    // no characters: they are commands.
    std::vector<Event> inner;
    const size_t used = decode_one(in.substr(1), inner, at_rest);
    if (used == 0) return 0;
    for (Event e : inner) {
      if (e.type != EventType::KeyDown) continue;
      e.mods |= kModAlt;
      e.system = !(e.mods & kModControl);
      out.push_back(e);
    }
    return 1 + used;
  }
  if (b == 0x0D) return key(out, vk::kReturn, 0, 13), 1;
  if (b == 0x0A) return key(out, vk::kReturn, kModControl, 13), 1;  // Control+Enter
  if (b == 0x09) return key(out, vk::kTab, 0, 9), 1;
  if (b == erase_) return key(out, vk::kBack, 0, 8), 1;
  if (b == 0x08 || b == 0x7F) return key(out, vk::kBack, kModControl, 8), 1;
  if (b == 0x00) return key(out, vk::kSpace, kModControl), 1;
  if (b == 0x1C) return key(out, vk::kBackslash, kModControl, 28), 1;
  if (b == 0x1D) return key(out, vk::kCloseBracket, kModControl, 29), 1;
  if (b >= 0x01 && b <= 0x1A) return key(out, uint16_t('A' + b - 1), kModControl, b), 1;
  if (b < 0x20) return 1;  // Control+^ and Control+_: nothing the console knows
  return decode_text(in, out, at_rest);
}

size_t KeyDecoder::decode_text(std::string_view in, std::vector<Event>& out, bool at_rest) {
  const uint8_t b = uint8_t(in[0]);
  if (b < 0x80) {
    uint16_t code = 0;
    uint8_t mods = 0;
    if (b >= 'a' && b <= 'z') code = uint16_t(b - 'a' + 'A');
    if (b >= 'A' && b <= 'Z') code = b, mods = kModShift;
    if (b >= '0' && b <= '9') code = b;
    if (b == ' ') code = vk::kSpace;
    key(out, code, mods, b);
    return 1;
  }
  uint32_t cp = b;
  size_t len = 1;
  if (utf8_) {
    len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (in.size() < len) return at_rest ? 1 : 0;
    if (len > 1) {
      cp = b & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) {
        const uint8_t c = uint8_t(in[k]);
        if ((c & 0xC0) != 0x80) return 1;  // broken sequence: drop its first byte
        cp = (cp << 6) | (c & 0x3F);
      }
    }
  }
  const int byte = unicode_to_cp1252(cp);
  if (byte >= 0xA0 || (byte >= 0x80 && cp >= 0xA0)) key(out, 0, 0, uint8_t(byte));
  return len;
}

size_t KeyDecoder::decode_ss3(std::string_view in, std::vector<Event>& out, bool at_rest) {
  if (in.size() < 3) {
    if (!at_rest) return 0;
    key(out, 'O', kModAlt | kModShift);  // it was Alt+Shift+O after all
    out.back().system = true;
    return 2;
  }
  const char c = in[2];
  if (c == 'M') return key(out, vk::kReturn, 0, 13), 3;  // keypad Enter
  if (const uint16_t code = letter_key(c)) key(out, code, 0);
  return 3;
}

size_t KeyDecoder::decode_csi(std::string_view in, std::vector<Event>& out, bool at_rest) {
  // The Linux console's F1-F5: ESC [ [ A..E.
  if (in.size() >= 3 && in[2] == '[') {
    if (in.size() < 4) return at_rest ? 3 : 0;
    if (in[3] >= 'A' && in[3] <= 'E') key(out, uint16_t(vk::kF1 + (in[3] - 'A')), 0);
    return 4;
  }
  size_t end = 2;
  // rxvt ends its modified keys with '$' (Shift), '^' (Control) or '@'
  // (both) where xterm writes ";m~".
  while (end < in.size() && end < kMaxSequence && uint8_t(in[end]) >= 0x20 && uint8_t(in[end]) <= 0x3F &&
         in[end] != '$')
    ++end;
  if (end >= kMaxSequence) return end;  // noise: drop it
  if (end >= in.size()) return at_rest ? in.size() : 0;
  const char final = in[end];
  std::string_view body = in.substr(2, end - 2);
  const size_t used = end + 1;

  if (!body.empty() && body[0] == '<') {  // SGR mouse report: ESC [ < b ; x ; y M|m
    const std::vector<int> p = params_of(body.substr(1));
    const int button = p.empty() ? 0 : p[0];
    if (p.size() >= 3 && p[1] >= 1 && p[2] >= 1) {
      pointer_known_ = true;
      pointer_column_ = p[1] - 1;
      pointer_row_ = p[2] - 1;
    }
    if (final != 'M' || (button & 32)) return used;  // releases and motion
    if (button & 64) {
      if ((button & 3) < 2)
        out.push_back({.type = EventType::MouseWheel, .wheel = int16_t((button & 1) ? -1 : 1)});
      return used;
    }
    static constexpr int8_t kButtons[3] = {1, 3, 2};  // left, middle, right
    if ((button & 3) < 3) out.push_back({.type = EventType::MouseButton, .button = kButtons[button & 3]});
    return used;
  }
  if (body.find_first_of("<=>?") != std::string_view::npos) return used;  // replies, not keys

  const std::vector<int> p = params_of(body);
  const uint8_t mods = p.size() >= 2 ? mods_from_param(p[1]) : 0;
  switch (final) {
    case '~':
      if (p[0] == 27 && p.size() >= 3) {
        modified_character(out, p[2], mods);
        break;
      }
      if (const uint16_t code = tilde_key(p[0])) key(out, code, mods);
      break;
    case '$':
    case '^':
    case '@': {
      const uint8_t rxvt_mods = final == '$' ? kModShift : final == '^' ? kModControl : kModControl | kModShift;
      if (const uint16_t code = tilde_key(p[0])) key(out, code, rxvt_mods);
      break;
    }
    case 'u':
      modified_character(out, p[0], mods);
      break;
    case 'Z':
      key(out, vk::kTab, kModShift, 9);
      break;
    case 'I':
      if (body.empty()) out.push_back({.type = EventType::FocusGained});
      break;
    case 'O':
      if (body.empty()) out.push_back({.type = EventType::FocusLost});
      break;
    default:
      if (const uint16_t code = letter_key(final)) key(out, code, mods);
      break;
  }
  return used;
}

}  // namespace cantoria::platform::terminal
