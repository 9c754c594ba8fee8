// Waiting for keys and time: the key reader and the plain line reader, the
// headless key rule, delays on the virtual clock, the end of the program by
// a closed window or by keys that ran out, and the other event hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../test_runtime.h"
#include "console/console.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using testing::headless_window;
using testing::make_layer_runtime;

std::string row_text(const ConsoleRuntime& rt, int row) {
  std::string text;
  for (int col = 1; col <= kConsoleColumns; ++col) text += static_cast<char>(console_char_at(rt, col, row));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(KeyReader, ReadsScriptedKeysInOrder) {
  auto rt = make_layer_runtime<ConsoleRuntime>("x{F5}{Ctrl+Enter}");
  EXPECT_EQ(console_read_key(*rt), 'x');
  EXPECT_EQ(console_read_key(*rt), 0);
  EXPECT_EQ(console_read_key(*rt), 63);
  EXPECT_EQ(console_read_key(*rt), 10);
}

TEST(KeyReader, PollingSeesAKeyOnlyAfterAWait) {
  auto rt = make_layer_runtime<ConsoleRuntime>("ab");
  EXPECT_FALSE(console_key_waiting(*rt));  // nothing typed before the first wait
  console_wait_event(*rt, 10);
  EXPECT_TRUE(console_key_waiting(*rt));
  console_wait_event(*rt, 10);  // the queue is not empty: the next key waits
  EXPECT_EQ(rt->console.key_count, 1);
  EXPECT_EQ(console_read_key(*rt), 'a');
  EXPECT_FALSE(console_key_waiting(*rt));
  delay_pumping(*rt, 100);
  EXPECT_TRUE(console_key_waiting(*rt));
  EXPECT_EQ(console_read_key(*rt), 'b');
}

TEST(KeyReader, TheCaretShowsOnlyWhileAReaderWaitsWithTheFocus) {
  auto rt = make_layer_runtime<ConsoleRuntime>("a{Blur}b");
  auto& clock = static_cast<platform::HeadlessClock&>(*rt->platform->clock);
  std::vector<bool> seen;  // the caret at every wait
  clock.add_listener([&](uint64_t) {
    seen.push_back(headless_window(*rt).caret_visible());
    return platform::kNoDeadline;
  });
  console_goto(*rt, 7, 3);
  EXPECT_EQ(console_read_key(*rt), 'a');
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.front());
  EXPECT_EQ(headless_window(*rt).caret_column(), 6);
  EXPECT_EQ(headless_window(*rt).caret_row(), 2);
  EXPECT_FALSE(headless_window(*rt).caret_visible());  // hidden once the key came

  seen.clear();
  EXPECT_EQ(console_read_key(*rt), 'b');  // the focus went away before "b"
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(seen[0]);
  EXPECT_FALSE(seen.back());
}

TEST(LineReader, KeepsItsQuirks) {
  struct Case {
    const char* keys;
    int capacity;
    std::string line;
  };
  const Case cases[] = {
      {"abc{Enter}", 128, "abc\r\n"},
      {"ab{Bksp}c{Enter}", 128, "ac\r\n"},
      {"{Bksp}{Bksp}a{Enter}", 128, "a\r\n"},
      {"{F1}{Up}{Enter}", 128, ";H\r\n"},  // an extended key's code is taken as a character
      {"a{Esc}{Tab}{Ctrl+a}b{Enter}", 128, "ab\r\n"},
      {"abcdef{Enter}", 5, "abc\r\n"},  // room for capacity - 2 characters
      {"ção{Enter}"_cp, 128, "ção\r\n"_cp},
  };
  for (const Case& c : cases) {
    auto rt = make_layer_runtime<ConsoleRuntime>(c.keys);
    EXPECT_EQ(console_read_line(*rt, c.capacity), c.line) << c.keys;
  }
}

TEST(LineReader, EchoesWhatItKeeps) {
  auto rt = make_layer_runtime<ConsoleRuntime>("xyz{Bksp}{F1}{Enter}");
  console_write(*rt, "> ");
  console_read_line(*rt);
  EXPECT_EQ(row_text(*rt, 1), "> xy;");
  EXPECT_EQ(console_row(*rt), 2);
  EXPECT_EQ(console_column(*rt), 1);
}

TEST(Waiting, DelayAdvancesTheVirtualClockByItsLength) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  const uint64_t start = console_now_ms(*rt);
  delay_pumping(*rt, 1500);
  EXPECT_EQ(console_now_ms(*rt) - start, 1500u);
  delay_pumping(*rt, 0);
  EXPECT_EQ(console_now_ms(*rt) - start, 1500u);
}

TEST(Waiting, DateAndTimeFollowTheVirtualClock) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  DateParts d = get_date_parts(*rt);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.day_of_week, 5);  // Friday
  delay_pumping(*rt, 61250);
  const TimeParts t = get_time_parts(*rt);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.hundredths, 25);
}

TEST(Waiting, FinishedAudioBlocksReachTheHandler) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  std::vector<uint32_t> done;
  rt->console.wave_done_handler = [&](uint32_t tag) { done.push_back(tag); };
  platform::Event e;
  e.type = platform::EventType::AudioBlockDone;
  e.tag = 7;
  rt->platform->events.push(e);
  e.tag = 8;
  rt->platform->events.push(e);
  pump_all_messages(*rt);
  EXPECT_EQ(done, (std::vector<uint32_t>{7, 8}));
}

// The program's end is a state: every wait returns, the key read gives
// Escape, and the screen and transcript stay as they were.
TEST(ProgramEnd, KeysRunningOutWhileAReaderWaitsEndsTheProgram) {
  auto rt = make_layer_runtime<ConsoleRuntime>("a");
  EXPECT_EQ(console_read_key(*rt), 'a');
  console_write(*rt, "antes");
  const size_t heard = rt->transcript.lines.size();
  EXPECT_EQ(console_read_key(*rt), kQuitKey);
  EXPECT_TRUE(rt->quitting);
  EXPECT_TRUE(headless_window(*rt).input_ended());  // the runner's status 3
  EXPECT_EQ(rt->exit_status, 0);
  console_write(*rt, "depois\a");
  console_clear(*rt);
  EXPECT_EQ(console_screen_text(*rt).substr(0, 5), "antes");
  EXPECT_EQ(rt->transcript.lines.size(), heard);
  EXPECT_EQ(console_read_key(*rt), kQuitKey);  // and every later read
}

TEST(ProgramEnd, ClosingTheWindowWhileAReaderWaitsEndsTheProgram) {
  for (const char* keys : {"{Close}a", "{Alt+F4}a"}) {
    auto rt = make_layer_runtime<ConsoleRuntime>(keys);
    EXPECT_EQ(console_read_key(*rt), kQuitKey) << keys;
    EXPECT_TRUE(rt->quitting) << keys;
    EXPECT_FALSE(headless_window(*rt).input_ended()) << keys;
    EXPECT_FALSE(headless_window(*rt).created()) << keys;  // the window went at once
  }
}

TEST(ProgramEnd, ClosingDuringADelayEndsAtOnce) {
  auto rt = make_layer_runtime<ConsoleRuntime>("{Close}");
  ensure_console_window(*rt);  // keys and closes come once the window is there
  delay_pumping(*rt, 60000);
  EXPECT_TRUE(rt->quitting);
  EXPECT_LT(console_now_ms(*rt), 60000u);
  delay_pumping(*rt, 60000);  // later waits return at once
  EXPECT_LT(console_now_ms(*rt), 60000u);
}

TEST(ProgramEnd, NormalEndRetitlesAndStopsHandlingEvents) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  console_clear(*rt);
  console_set_title(*rt, "cantoria");
  EXPECT_EQ(headless_window(*rt).title(), "cantoria");
  console_normal_end(*rt);
  EXPECT_EQ(headless_window(*rt).title(), "Programa terminado");
  platform::Event e;
  e.type = platform::EventType::Char;
  e.ch = 'a';
  rt->platform->events.push(e);
  pump_all_messages(*rt);
  EXPECT_EQ(rt->console.key_count, 0);
}

TEST(Clipboard, CarriesWindows1252TextCutToCapacity) {
  auto rt = make_layer_runtime<ConsoleRuntime>();
  clipboard_put_text(*rt, "ação"_cp);
  std::string utf8;
  rt->platform->clipboard->get_text(utf8);
  EXPECT_EQ(utf8, "a\xC3\xA7\xC3\xA3o");
  EXPECT_EQ(clipboard_get_text(*rt, 128), "ação"_cp);
  EXPECT_EQ(clipboard_get_text(*rt, 3), "aç"_cp);
  EXPECT_EQ(clipboard_get_text(*rt, 0), "");
  clipboard_put_text(*rt, std::string_view("ab\0cd", 5));  // a zero ends the text
  EXPECT_EQ(clipboard_get_text(*rt, 128), "ab");
}

}  // namespace
}  // namespace cantoria
