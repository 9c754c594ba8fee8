// Terminal input decoding: the byte sequences terminals send for keys,
// mouse reports and focus changes, as the events a window would send.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace cantoria::platform::terminal {
namespace {

std::string mods_text(uint8_t mods) {
  std::string s;
  if (mods & kModShift) s += 's';
  if (mods & kModControl) s += 'c';
  if (mods & kModAlt) s += 'a';
  return s;
}

// One word per event: D<vk hex><mods>[!] for a key-down (! = system key),
// C<byte><mods> for a character, M<button>, W<+/-1>, F+ and F- for focus.
std::string describe(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events) {
    char word[32] = "";
    switch (e.type) {
      case EventType::KeyDown:
        std::snprintf(word, sizeof word, "D%02X%s%s", e.vk, mods_text(e.mods).c_str(), e.system ? "!" : "");
        break;
      case EventType::Char:
        std::snprintf(word, sizeof word, "C%d%s", e.ch, mods_text(e.mods).c_str());
        break;
      case EventType::MouseButton:
        std::snprintf(word, sizeof word, "M%d", e.button);
        break;
      case EventType::MouseWheel:
        std::snprintf(word, sizeof word, "W%+d", e.wheel);
        break;
      case EventType::FocusGained:
        std::snprintf(word, sizeof word, "F+");
        break;
      case EventType::FocusLost:
        std::snprintf(word, sizeof word, "F-");
        break;
      default:
        std::snprintf(word, sizeof word, "?");
        break;
    }
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string decode_all(std::string_view bytes, uint8_t erase = 127, bool utf8 = true) {
  KeyDecoder d(erase, utf8);
  d.feed(bytes);
  std::vector<Event> out;
  d.decode(out, true);
  return describe(out);
}

struct Case {
  const char* bytes;
  const char* expected;
};

TEST(TerminalKeys, DecodesWhatTerminalsSend) {
  const Case cases[] = {
      // Characters and control keys.
      {"a", "D41 C97"},
      {"A", "D41s C65s"},
      {"7", "D37 C55"},
      {" ", "D20 C32"},
      {"!", "C33"},
      {"\r", "D0D C13"},
      {"\n", "D0Dc C13c"},  // Control+Enter
      {"\t", "D09 C9"},
      {"\x7f", "D08 C8"},
      {"\x08", "D08c C8c"},  // Control+Backspace
      {"\x01", "D41c C1c"},
      {"\x1a", "D5Ac C26c"},
      {"\x1c", "DDCc C28c"},  // Control+\ is a key: 28
      {"\x1d", "DDDc C29c"},  // Control+]
      {"\x1b\x08", "D08ca"},  // Control+Alt+Backspace: the console's Break chord
      {"\x1b", "D1B C27"},
      {"\xc3\xa3", "C227"},      // ã
      {"\xc3\x87", "C199"},      // Ç
      {"\xe2\x82\xac", "C128"},  // €
      {"\xe2\x86\x90", ""},      // an arrow the code page lacks
      // Cursor, editing and function keys in their xterm, VT and Linux forms.
      {"\x1b[A", "D26"},
      {"\x1bOB", "D28"},
      {"\x1b[H", "D24"},
      {"\x1b[4~", "D23"},
      {"\x1b[5~", "D21"},
      {"\x1b[6~", "D22"},
      {"\x1b[2~", "D2D"},
      {"\x1b[3~", "D2E"},
      {"\x1bOP", "D70"},
      {"\x1b[11~", "D70"},
      {"\x1b[[A", "D70"},
      {"\x1b[15~", "D74"},
      {"\x1b[21~", "D79"},
      {"\x1b[24~", "D7B"},
      {"\x1b[Z", "D09s C9s"},
      // Modified keys.
      {"\x1b[1;5D", "D25c"},
      {"\x1b[1;3C", "D27a!"},
      {"\x1b[2;2~", "D2Ds"},
      {"\x1b[1;5P", "D70c"},
      {"\x1b[24;7~", "D7Bca"},
      {"\x1bq", "D51a!"},
      {"\x1b"
       "5",
       "D35a!"},
      {"\x1b\x11", "D51ca"},    // Control+Alt+Q types nothing
      {"\x1b[1;2D", "D25s"},    // Shift+Left
      {"\x1b[1;6H", "D24sc"},   // Control+Shift+Home
      {"\x1b[3;5~", "D2Ec"},    // Control+Delete
      {"\x1b[20;6~", "D78sc"},  // Control+Shift+F9
      {"\x1b[20;7~", "D78ca"},  // Control+Alt+F9
      {"\x1b[1;2P", "D70s"},    // Shift+F1
      // Alt as an Escape before the key's sequence, and rxvt's modifier finals.
      {"\x1b\x1b[20;5~", "D78ca"},  // Control+Alt+F9
      {"\x1b\x1b[20^", "D78ca"},    // the same from rxvt
      {"\x1b\x1b[A", "D26a!"},      // Alt+Up
      {"\x1b\x1bOR", "D72a!"},      // Alt+F3
      {"\x1b[20^", "D78c"},
      {"\x1b[20$", "D78s"},
      {"\x1b[20@", "D78sc"},
      {"\x1b\x1b", "D1B C27 D1B C27"},  // Escape twice
      {"\x1b\x1bx", "D1B C27 D58a!"},   // Escape, then Alt+X
      // Every modifier reported (modifyOtherKeys, CSI u).
      {"\x1b[27;5;97~", "D41c C1c"},
      {"\x1b[27;2;97~", "D41s C65s"},
      {"\x1b[27;5;92~", "DDCc C28c"},
      {"\x1b[27;5;13~", "D0Dc C13c"},
      {"\x1b[27;3;100~", "D44a!"},
      {"\x1b[27;7;120~", "D58ca"},
      {"\x1b[97;5u", "D41c C1c"},
      {"\x1b[231;1u", "C231"},
      // Mouse reports, focus, and things that are not keys.
      {"\x1b[<0;10;5M", "M1"},
      {"\x1b[<2;1;1M", "M2"},
      {"\x1b[<1;1;1M", "M3"},
      {"\x1b[<0;10;5m", ""},
      {"\x1b[<32;3;3M", ""},
      {"\x1b[<64;1;1M", "W+1"},
      {"\x1b[<65;1;1M", "W-1"},
      {"\x1b[I", "F+"},
      {"\x1b[O", "F-"},
      {"\x1b[?1;2c", ""},
      {"\x1b[99~", ""},
      {"a\x1b[Bb", "D41 C97 D28 D42 C98"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(decode_all(c.bytes), c.expected);
  }
}

TEST(TerminalKeys, MouseReportsTellWhereThePointerIs) {
  KeyDecoder d;
  int column = -1, row = -1;
  EXPECT_FALSE(d.pointer(column, row));
  std::vector<Event> out;
  d.feed("\x1b[<35;12;4M");  // a move, no button: no event, but a position
  d.decode(out, true);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(d.pointer(column, row));
  EXPECT_EQ(column, 11);
  EXPECT_EQ(row, 3);
  d.feed("\x1b[<0;80;25M");
  d.decode(out, true);
  EXPECT_EQ(describe(out), "M1");
  d.pointer(column, row);
  EXPECT_EQ(column, 79);
  EXPECT_EQ(row, 24);
}

TEST(TerminalKeys, BackspaceFollowsTheTerminalsEraseCharacter) {
  EXPECT_EQ(decode_all("\x08", 8), "D08 C8");
  EXPECT_EQ(decode_all("\x7f", 8), "D08c C8c");
}

TEST(TerminalKeys, Latin1TerminalsSendSingleBytes) {
  EXPECT_EQ(decode_all("\xe3\xe9", 127, false), "C227 C233");
  EXPECT_EQ(decode_all("\x85", 127, false), "");  // a C1 control, not a character
}

TEST(TerminalKeys, SequencesSplitAcrossReadsWaitForTheirEnd) {
  KeyDecoder d;
  std::vector<Event> out;
  for (std::string_view part : {"\x1b", "[1;", "5A", "\xc3", "\xa3"}) {
    d.feed(part);
    d.decode(out, false);
  }
  EXPECT_EQ(describe(out), "D26c C227");
  EXPECT_FALSE(d.waiting());

  // A lone Escape is the Escape key only once nothing follows in time.
  d.feed("\x1b");
  out.clear();
  d.decode(out, false);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.waiting());
  d.decode(out, true);
  EXPECT_EQ(describe(out), "D1B C27");

  // Alt's Escape before a sequence that comes in the next read.
  out.clear();
  for (std::string_view part : {"\x1b\x1b", "[20", ";5~"}) {
    d.feed(part);
    d.decode(out, false);
  }
  EXPECT_EQ(describe(out), "D78ca");

  // An unfinished sequence at rest is dropped, not left to swallow keys.
  d.feed("\x1b[1;");
  out.clear();
  d.decode(out, true);
  EXPECT_FALSE(d.waiting());
  d.feed("x");
  d.decode(out, true);
  EXPECT_EQ(describe(out), "D58 C120");
}

TEST(TerminalKeys, NoiseNeverStallsTheDecoder) {
  std::string noise = "\x1b[";
  noise += std::string(200, '1');
  noise += "A";
  KeyDecoder d;
  std::vector<Event> out;
  d.feed(noise);
  d.decode(out, false);
  d.feed("z");
  d.decode(out, true);
  EXPECT_FALSE(d.waiting());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(describe({out.end() - 2, out.end()}), "D5A C122");
}

}  // namespace
}  // namespace cantoria::platform::terminal
