#include "platform/headless/key_notation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "text/encoding.h"
#include "text/literal.h"

namespace cantoria::platform {
namespace {

struct NamedKey {
  const char* name;
  uint16_t vk;
  uint8_t ch;  // the character the key types (0: none)
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", vk::kReturn, 13}, {"esc", vk::kEscape, 27},   {"tab", vk::kTab, 9},
    {"bksp", vk::kBack, 8},     {"space", vk::kSpace, ' '}, {"del", vk::kDelete, 0},
    {"ins", vk::kInsert, 0},    {"home", vk::kHome, 0},     {"end", vk::kEnd, 0},
    {"pgup", vk::kPrior, 0},    {"pgdn", vk::kNext, 0},     {"up", vk::kUp, 0},
    {"down", vk::kDown, 0},     {"left", vk::kLeft, 0},     {"right", vk::kRight, 0},
    {"break", vk::kCancel, 0},  {"shift", vk::kShift, 0},   {"ctrl", vk::kControl, 0},
    {"alt", vk::kMenu, 0},
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

Event make(EventType type) {
  Event e;
  e.type = type;
  return e;
}

// The virtual key of a typed character: letters and digits have their own,
// the rest of the keyboard is left unnamed.
uint16_t vk_of_char(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(ch - 'a' + 'A');
  if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return ch;
  if (ch == ' ') return vk::kSpace;
  if (ch == '[') return vk::kOpenBracket;
  if (ch == '\\') return vk::kBackslash;
  if (ch == ']') return vk::kCloseBracket;
  return 0;
}

struct KeySpec {
  uint16_t vk = 0;
  uint8_t ch = 0;
  uint8_t mods = 0;
};

// The character a key types with these modifiers, as the system makes it:
// Control+letter gives 1-26, Alt without Control none at all.
uint8_t typed_char(const KeySpec& k) {
  const bool control = k.mods & kModControl, alt = k.mods & kModAlt;
  if (alt && !control) return 0;
  if (control) {
    if (k.vk >= 'A' && k.vk <= 'Z') return alt ? 0 : static_cast<uint8_t>(k.vk - 'A' + 1);
    if (!alt && k.vk == vk::kOpenBracket) return 27;
    if (!alt && k.vk == vk::kBackslash) return 28;
    if (!alt && k.vk == vk::kCloseBracket) return 29;
    // Enter, Backspace, Tab and Escape keep their character; the console
    // turns Control+Enter and Control+Backspace into their own codes.
    return (k.ch == 13 || k.ch == 8 || k.ch == 9 || k.ch == 27) && !alt ? k.ch : 0;
  }
  if ((k.mods & kModShift) && k.ch >= 'a' && k.ch <= 'z') return static_cast<uint8_t>(k.ch - 'a' + 'A');
  return k.ch;
}

ScriptedKey typed(const KeySpec& k) {
  ScriptedKey events;
  Event down = make(EventType::KeyDown);
  down.vk = k.vk;
  down.mods = k.mods;
  down.system = (k.mods & kModAlt) && !(k.mods & kModControl);
  events.push_back(down);
  if (const uint8_t ch = typed_char(k)) {
    Event c = make(EventType::Char);
    c.ch = ch;
    c.mods = k.mods;
    events.push_back(c);
  }
  Event up = make(EventType::KeyUp);
  up.vk = k.vk;
  up.mods = k.mods;
  up.system = down.system;
  events.push_back(up);
  return events;
}

// One key name with its modifiers: "Ctrl+Alt+F9", "Shift+Ins", "q", "é".
bool parse_key_spec(std::string_view text, KeySpec& k, std::string& error) {
  for (;;) {
    const size_t plus = text.find('+');
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    const std::string mod = lower(text.substr(0, plus));
    if (mod == "ctrl") {
      k.mods |= kModControl;
    } else if (mod == "alt") {
      k.mods |= kModAlt;
    } else if (mod == "shift") {
      k.mods |= kModShift;
    } else {
      error = "modificador desconhecido: " + std::string(text.substr(0, plus));
      return false;
    }
    text.remove_prefix(plus + 1);
  }
  const std::string name = lower(text);
  for (const NamedKey& named : kNamedKeys) {
    if (name == named.name) {
      k.vk = named.vk;
      k.ch = named.ch;
      // A modifier key is held while it is down.
      if (k.vk == vk::kShift) k.mods |= kModShift;
      if (k.vk == vk::kControl) k.mods |= kModControl;
      if (k.vk == vk::kMenu) k.mods |= kModAlt;
      return true;
    }
  }
  if (name.size() >= 2 && name[0] == 'f' && name.find_first_not_of("0123456789", 1) == std::string::npos &&
      name.size() <= 3) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 12) {
      k.vk = static_cast<uint16_t>(vk::kF1 + n - 1);
      return true;
    }
  }
  if (text.size() == 1) {
    k.ch = static_cast<uint8_t>(text[0]);
    k.vk = vk_of_char(k.ch);
    return true;
  }
  error = "tecla desconhecida: {" + std::string(text) + "}";
  return false;
}

bool parse_braced(std::string_view body, std::vector<ScriptedKey>& keys, std::string& error) {
  const std::string name = lower(body);
  auto one = [&keys](const Event& e) { keys.push_back(ScriptedKey{e}); };
  const std::string button = name.substr(0, name.find(' '));
  if (button == "lclick" || button == "rclick" || button == "mclick") {
    Event e = make(EventType::MouseButton);
    e.button = name[0] == 'l' ? 1 : name[0] == 'r' ? 2 : 3;
    if (button.size() < name.size()) {  // {LClick 120,48}: where, in window pixels
      int x = -1, y = -1;
      char tail = 0;
      if (std::sscanf(name.c_str() + button.size(), " %d,%d%c", &x, &y, &tail) != 2 || x < 0 || y < 0 ||
          x > 32767 || y > 32767) {
        error = "posição inválida em {"_cp + std::string(body) + "}: use {LClick x,y}, em pixels"_cp;
        return false;
      }
      e.x = static_cast<int16_t>(x);
      e.y = static_cast<int16_t>(y);
    }
    one(e);
  } else if (name == "wheelup" || name == "wheeldown") {
    Event e = make(EventType::MouseWheel);
    e.wheel = name == "wheelup" ? 120 : -120;
    one(e);
  } else if (name == "focus" || name == "focusheld") {
    Event e = make(EventType::FocusGained);
    e.buttons_down = name == "focusheld";
    one(e);
  } else if (name == "blur") {
    one(make(EventType::FocusLost));
  } else if (name == "close") {
    one(make(EventType::Close));
  } else if (name.starts_with("wait ")) {
    const std::string ms = name.substr(5);
    if (ms.empty() || ms.size() > 7 || ms.find_first_not_of("0123456789") != std::string::npos) {
      error = "tempo inválido em {"_cp + std::string(body) + "}: use milissegundos, como {Wait 500}"_cp;
      return false;
    }
    Event e = make(EventType::Pause);
    e.tag = static_cast<uint32_t>(std::stoul(ms));
    one(e);
  } else if (name.starts_with("press:") || name.starts_with("release:")) {
    const bool press = name[0] == 'p';
    KeySpec k;
    if (!parse_key_spec(body.substr(body.find(':') + 1), k, error)) return false;
    Event e = make(press ? EventType::KeyDown : EventType::KeyUp);
    e.vk = k.vk;
    e.mods = k.mods;
    e.system = (k.mods & kModAlt) && !(k.mods & kModControl);
    one(e);
  } else {
    KeySpec k;
    if (!parse_key_spec(body, k, error)) return false;
    keys.push_back(typed(k));
  }
  return true;
}

}  // namespace

bool parse_key_notation(std::string_view text, std::vector<ScriptedKey>& keys, std::string& error) {
  const std::string cp = utf8_to_cp1252(text);
  for (size_t i = 0; i < cp.size();) {
    const char c = cp[i];
    if (c == '\r' || c == '\n') {
      ++i;
    } else if (c == '{' && i + 1 < cp.size() && cp[i + 1] == '{') {
      KeySpec k;
      k.ch = '{';
      keys.push_back(typed(k));
      i += 2;
    } else if (c == '{') {
      const size_t close = cp.find('}', i + 2);  // "{}}" names the "}" key
      if (close == std::string::npos) {
        error = "falta \"}\" depois de \"{\" na posição "_cp + std::to_string(i + 1);
        return false;
      }
      if (!parse_braced(std::string_view(cp).substr(i + 1, close - i - 1), keys, error)) return false;
      i = close + 1;
    } else {
      KeySpec k;
      k.ch = static_cast<uint8_t>(c);
      k.vk = vk_of_char(k.ch);
      if (k.ch >= 'A' && k.ch <= 'Z') k.mods = kModShift;
      keys.push_back(typed(k));
      i += 1;
    }
  }
  return true;
}

}  // namespace cantoria::platform
