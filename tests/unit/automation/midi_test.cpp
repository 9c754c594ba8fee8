// MIDI: the short messages as the synthesiser receives them, and a real
// FluidSynth rendering of them into a file.
#include "platform/midi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../test_runtime.h"
#include "automation/midi_out.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"

namespace cantoria {
namespace {

// The message is packed with the status in the low byte: channel 0 note-on is 0x90, note 60 is
// 0x3C and velocity 100 is 0x64, which gives 0x643C90. Program change on channel 9 is 0xC9 with
// program 127 (0x7F) above it.
static_assert(midi_note_message(0, 60, 100) == 0x643C90);
static_assert(midi_note_message(15, 127, 0) == 0x007F9F);
static_assert(midi_program_message(9, 127) == 0x7FC9);

// midi_open sends 0xFF and then 0x3F before any message of the test; program 12 on channel 3
// arrives as 0x0CC3.
TEST(Midi, OpenResetsAndMessagesReachTheOutput) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  AutomationState st;
  auto log = std::make_shared<std::vector<uint32_t>>();
  st.open_midi = [log] { return platform::make_recording_midi_output(log); };
  midi_open(*rt, st);
  midi_note(st, 0, 60, 100);
  midi_program_change(*rt, st, 3, 12);
  midi_close(st);
  const std::vector<uint32_t> expected = {0xFF, 0x3F, 0x643C90, 0x0CC3};
  EXPECT_EQ(*log, expected);
}

// When open_midi gives no output, the result stays kMidiNoDevice for every later message too.
TEST(Midi, WithoutAnOutputEveryMessageIsAnError) {
  auto rt = testing::make_layer_runtime<ConsoleRuntime>();
  AutomationState st;
  st.open_midi = [] { return std::unique_ptr<platform::MidiOut>(); };
  midi_open(*rt, st);
  EXPECT_EQ(st.midi_result, platform::kMidiNoDevice);
  midi_note(st, 0, 60, 100);
  EXPECT_EQ(st.midi_result, platform::kMidiNoDevice);
}

// Peak of the 16-bit samples after the 44-byte header.
int peak(const std::vector<uint8_t>& wav) {
  int top = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    const int v = static_cast<int16_t>(wav[i] | wav[i + 1] << 8);
    top = std::max(top, std::abs(v));
  }
  return top;
}

TEST(Midi, FluidSynthRendersTheNotesIntoAFile) {
  std::string error;
  char pattern[] = "/tmp/cantoria_midi_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string file = std::string(pattern) + "/render.wav";
  platform::MidiOptions options;
  options.render_file = file;
  {
    auto out = platform::open_midi_output(options, error, {"fluidsynth"});
    if (!out) GTEST_SKIP() << "FluidSynth not usable here: " << error;
    EXPECT_EQ(out->send(0xFF), platform::kMidiOk);
    EXPECT_EQ(out->send(midi_program_message(0, 0)), platform::kMidiOk);
    EXPECT_EQ(out->send(midi_note_message(0, 60, 120)), platform::kMidiOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(out->send(midi_note_message(0, 60, 0)), platform::kMidiOk);
    // 0xF4 is refused as an invalid message, where the earlier sends succeed.
    EXPECT_EQ(out->send(0xF4), platform::kMidiInvalidMessage);
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // More than 44100 bytes after the header are required for the notes and their ring.
  ASSERT_GT(wav.size(), 44u + 44100u);  // the notes and their ring
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_GT(peak(wav), 1000);  // a note sounded
  platform::remove_file(file);
  platform::remove_directory(pattern);
}

}  // namespace
}  // namespace cantoria
