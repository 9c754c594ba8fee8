// The scripted-key notation: what events each form produces, and the
// mistakes it reports.
#include "platform/headless/key_notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cantoria::platform {
namespace {

std::vector<ScriptedKey> parse(std::string_view text) {
  std::vector<ScriptedKey> keys;
  std::string error;
  EXPECT_TRUE(parse_key_notation(text, keys, error)) << text << ": " << error;
  return keys;
}

// A compact picture of a key's events: D(vk) C(ch) U(vk), with modifiers.
std::string describe(const ScriptedKey& key) {
  std::string out;
  for (const Event& e : key) {
    if (!out.empty()) out += ' ';
    switch (e.type) {
      case EventType::KeyDown:
        out += "D" + std::to_string(e.vk);
        break;
      case EventType::KeyUp:
        out += "U" + std::to_string(e.vk);
        break;
      case EventType::Char:
        out += "C" + std::to_string(e.ch);
        break;
      case EventType::MouseButton:
        out += "B" + std::to_string(e.button);
        break;
      case EventType::MouseWheel:
        out += "W" + std::to_string(e.wheel);
        break;
      case EventType::FocusGained:
        out += e.buttons_down ? "Fheld" : "F";
        break;
      case EventType::FocusLost:
        out += "Blur";
        break;
      case EventType::Close:
        out += "Close";
        break;
      default:
        out += "?";
        break;
    }
    if (e.mods) out += "/" + std::to_string(e.mods);
    if (e.system) out += "s";
  }
  return out;
}

TEST(KeyNotation, EachFormGivesItsEvents) {
  struct Case {
    const char* text;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"a", {"D65 C97 U65"}},
      {"A", {"D65/1 C65/1 U65/1"}},
      {"1 ", {"D49 C49 U49", "D32 C32 U32"}},
      {"{Enter}{esc}", {"D13 C13 U13", "D27 C27 U27"}},
      {"{F12}{Del}", {"D123 U123", "D46 U46"}},
      {"{Ctrl+a}", {"D65/2 C1/2 U65/2"}},
      {"{Ctrl+Enter}", {"D13/2 C13/2 U13/2"}},
      {"{Alt+q}", {"D81/4s U81/4s"}},  // Alt alone types no character
      {"{Ctrl+Alt+F9}", {"D120/6 U120/6"}},
      {"{Shift+Ins}", {"D45/1 U45/1"}},
      {"{{", {"D0 C123 U0"}},  // no virtual key of its own
      {"{Press:f}{Release:f}", {"D70", "U70"}},
      {"{Press:Space}", {"D32"}},
      {"{LClick}{RClick}{MClick}", {"B1", "B2", "B3"}},
      {"{WheelUp}{WheelDown}", {"W120", "W-120"}},
      {"{Focus}{FocusHeld}{Blur}{Close}", {"F", "Fheld", "Blur", "Close"}},
      {"a\r\nb\n", {"D65 C97 U65", "D66 C98 U66"}},  // line breaks are not keys
      {"\xC3\xA9", {"D0 C233 U0"}},                  // UTF-8 "é" types its code-page byte
  };
  for (const Case& c : cases) {
    const auto keys = parse(c.text);
    std::vector<std::string> got;
    for (const auto& k : keys) got.push_back(describe(k));
    EXPECT_EQ(got, c.keys) << c.text;
  }
}

TEST(KeyNotation, ReportsWhatItCannotRead) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  const Case cases[] = {
      {"ab{Enter", "falta"},
      {"{Foo}", "tecla desconhecida: {Foo}"},
      {"{Meta+a}", "modificador desconhecido: Meta"},
      {"{F13}", "tecla desconhecida"},
      {"{Press:}", "tecla desconhecida"},
      {"{Wait}", "tecla desconhecida"},
      {"{LClick 1}", "posi"},
      {"{LClick -1,2}", "posi"},
      {"{LClick 1,2,3}", "posi"},
      {"{Wait -5}", "tempo inv"},
      {"{Wait 1s}", "tempo inv"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptedKey> keys;
    std::string error;
    EXPECT_FALSE(parse_key_notation(c.text, keys, error)) << c.text;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace cantoria::platform
