// The synthesiser end to end with the real MBROLA program and br4 voice,
// and the binding's behaviour with stand-in programs that misbehave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../test_runtime.h"
#include "brisa/brisa.h"
#include "brisa/mbrola.h"
#include "brisa/pipeline.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Common stem of the five data files; start() and the melody test add the extensions .nrl, .exc,
// .dfn, .pro and .abr to it.
const std::string kData = std::string(CANTORIA_BINARY_DIR) + "/brisa/portug";
constexpr const char* kVoice = "/usr/share/mbrola/br4/br4";

// True only when the br4 database is readable and an executable mbrola sits in one of the two
// directories; the tests that need real audio skip otherwise.
bool have_mbrola() {
  return ::access(kVoice, R_OK) == 0 &&
         (::access("/usr/bin/mbrola", X_OK) == 0 || ::access("/usr/local/bin/mbrola", X_OK) == 0);
}

// The header fields a test checks and the 16-bit samples that follow the 44-byte header of one
// played image.
struct Image {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

// Reads a little-endian 32-bit value; the top byte is widened to uint32_t before the shift so it
// cannot land in an int's sign bit; the bytes 80 3E 00 00 give 0x3E80, which is 16000.
uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
// Little-endian 16-bit read, used for the channel count and the bits per sample in the header.
uint16_t le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

class SynthTest : public ::testing::Test {
 protected:
  // Replaces the runtime's message and playback hooks so that each test can inspect what would
  // have been shown or played.
  void SetUp() override {
    rt_ = testing::make_layer_runtime<BrisaRuntime>();
    rt_->brisa.show_message = [this](std::string_view m) { messages_.emplace_back(m); };
    rt_->brisa.play_image = [this](const uint8_t* image, size_t size) {
      // Both player settings must be off while synthesiser audio plays; the first speaking test
      // turns them on beforehand to show that they are switched off and then restored.
      EXPECT_FALSE(rt_->wav.fast_sound);  // the synthesiser's audio plays unchanged
      EXPECT_FALSE(rt_->wav.cut_speech);
      Image img;
      EXPECT_GE(size, 44u);
      EXPECT_EQ(std::memcmp(image, "RIFF", 4), 0);
      EXPECT_EQ(std::memcmp(image + 8, "WAVEfmt ", 8), 0);
      // The RIFF size is the total minus 8 and the data size at offset 40 is the total minus 44;
      // both hold only for the plain 44-byte header this parser assumes.
      EXPECT_EQ(le32(image + 4), size - 8);
      EXPECT_EQ(le32(image + 40), size - 44);
      img.channels = le16(image + 22);
      img.rate = le32(image + 24);
      img.bits = le16(image + 34);
      // Whole 16-bit samples only: a trailing odd byte would be dropped.
      img.samples.resize((size - 44) / 2);
      std::memcpy(img.samples.data(), image + 44, img.samples.size() * 2);
      images_.push_back(std::move(img));
      return true;
    };
  }
  // Stops the synthesiser after each test so that no mbrola process outlives it.
  void TearDown() override { synth_stop(*rt_); }

  bool start(const std::string& voice = "br4") {
    return synth_start(*rt_, voice, kData + ".nrl", kData + ".exc", kData + ".dfn", kData + ".pro",
                       kData + ".abr");
  }

  // A stand-in for the mbrola program: a shell script.
  std::string fake_program(const std::string& body) {
    // The pid and a per-test counter keep scripts from parallel runs, and several scripts within
    // one test, from overwriting each other.
    const std::string path = std::filesystem::temp_directory_path() /
                             ("fake_mbrola_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_));
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before chmod makes it executable.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    fakes_.push_back(path);
    return path;
  }
  // Deletes every script written by fake_program; this runs after TearDown has stopped the
  // synthesiser.
  ~SynthTest() override {
    for (const auto& f : fakes_) std::filesystem::remove(f);
  }

  size_t total_samples() const {
    size_t n = 0;
    for (const Image& i : images_) n += i.samples.size();
    return n;
  }

  std::unique_ptr<BrisaRuntime> rt_;
  std::vector<Image> images_;
  std::vector<std::string> messages_;
  std::vector<std::string> fakes_;
  int counter_ = 0;
};

TEST_F(SynthTest, SpeaksAShortTextAsSixteenKilohertzSpeech) {
  if (!have_mbrola()) GTEST_SKIP() << "mbrola or the br4 voice is not installed";
  ASSERT_TRUE(start());
  // Turned on here so that the playback hook's checks and the two lines after synth_speak show
  // that they are cleared during speech and restored afterwards.
  rt_->wav.fast_sound = true;
  rt_->wav.cut_speech = true;
  ASSERT_TRUE(synth_speak(*rt_, "Bom dia, tudo bem? Eu vou à praia às 10 horas."_cp));
  EXPECT_TRUE(rt_->wav.fast_sound);  // the player's settings come back
  EXPECT_TRUE(rt_->wav.cut_speech);
  ASSERT_GE(images_.size(), 2u);  // the first clause went ahead on its own
  double energy = 0;
  for (const Image& img : images_) {
    EXPECT_EQ(img.rate, 16000u);
    EXPECT_EQ(img.channels, 1u);
    EXPECT_EQ(img.bits, 16u);
    for (int16_t s : img.samples) energy += double(s) * s;
  }
  // Converts the sample count to seconds at 16 kHz: for example, 32000 samples are 2 s.
  const double seconds = double(total_samples()) / 16000;
  EXPECT_GT(seconds, 1.5);  // about 14 syllables and a few pauses at normal speed
  EXPECT_LT(seconds, 8.0);
  // Root mean square amplitude; a value above 300 rules out near-silent output.
  EXPECT_GT(std::sqrt(energy / double(total_samples())), 300.0) << "speech, not silence";
  // The first image is the first clause: shorter than the rest.
  EXPECT_LT(images_[0].samples.size(), total_samples() / 2);
}

// The melody the shipped prosody gives each kind of sentence, read from the
// pitch targets of the MBROLA lines (semitones against the text's median).
TEST_F(SynthTest, EachKindOfSentenceHasItsMelody) {
  // Only loads the data and builds phone lines, with no mbrola process, so this test runs without
  // the installed voice.
  synth_set_factors(*rt_, 1.0, 1.0);
  ASSERT_TRUE(synth_load_data(*rt_, kData + ".nrl", kData + ".exc", kData + ".dfn", kData + ".pro", kData + ".abr"));
  struct Targets {
    std::vector<double> all, last_word;
  };
  // Collects every pitch target; a comment line whose second character is a letter opens a word
  // and empties last_word, so at the end last_word holds the targets of the text's last word.
  auto targets = [this](const std::string& text) {
    Targets t;
    for (const auto& piece : synth_phone_lines(*rt_, text)) {
      for (const std::string& line : piece) {
        if (!line.empty() && line[0] == ';' && line.size() > 1 && line[1] != ';' &&
            std::isalpha(static_cast<unsigned char>(line[1])))
          t.last_word.clear();
        std::vector<double> fields;
        // Parses the number after each space. For "a 145 40 552 100 460" the fields are 145, 40,
        // 552, 100, 460, and the step from index 2 keeps the pitches 552 and 460.
        for (size_t p = line.find(' '); p != std::string::npos; p = line.find(' ', p + 1))
          fields.push_back(std::atof(line.c_str() + p + 1));
        for (size_t k = 2; k < fields.size(); k += 2) {  // duration, then position/pitch pairs
          t.all.push_back(fields[k]);
          t.last_word.push_back(fields[k]);
        }
      }
    }
    return t;
  };
  // Semitones between two frequencies: 460 Hz against 230 Hz gives 12.
  auto st = [](double hz, double reference) { return 12 * std::log2(hz / reference); };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Takes the upper middle element when the count is even; the vector is passed by value, so
    // sorting leaves the caller's targets untouched.
    return v[v.size() / 2];
  };
  enum Melody { Falls, RisesThenFalls };
  const struct {
    const char* text;
    Melody kind;
  } cases[] = {
      {"O livro novo chegou ontem pelo correio.", Falls},
      {"Receita de bolo de cenoura", Falls},  // a title without a stop ends like a statement
      {"Configurações de som"_cp, Falls},
      {"Onde fica a estação de trem?"_cp, Falls},  // a question for information falls
      {"O que aconteceu com o carro?", Falls},
      {"Você quer um café?"_cp, RisesThenFalls},  // yes-no: a rise on the last stressed syllable
      {"Tá bom?"_cp, RisesThenFalls},              // also when it is the last sound of the word
      {"Posso abrir a janela?", RisesThenFalls},
  };
  for (const auto& c : cases) {
    const Targets t = targets(c.text);
    ASSERT_GE(t.all.size(), 3u) << c.text;
    ASSERT_FALSE(t.last_word.empty()) << c.text;
    const double mid = median(t.all);
    const double range = st(*std::max_element(t.all.begin(), t.all.end()), *std::min_element(t.all.begin(), t.all.end()));
    // Each melody must span at least 5 semitones between its lowest and highest target.
    EXPECT_GE(range, 5.0) << c.text;
    if (c.kind == Falls) {
      // A falling sentence ends at least 3 semitones below the median of all its targets.
      EXPECT_LE(st(t.last_word.back(), mid), -3.0) << c.text;
    } else {
      const double peak = *std::max_element(t.last_word.begin(), t.last_word.end());
      // A rising question peaks at least 2 semitones above the median within its last word, then
      // ends below that peak.
      EXPECT_GE(st(peak, mid), 2.0) << c.text;
      EXPECT_LT(t.last_word.back(), peak) << c.text << ": the voice falls after the rise";
    }
  }
}

// Silence before the first sound is latency at every key press; the pause
// between sentences is part of the reading and stays.
TEST_F(SynthTest, LittleSilenceAroundAnUtteranceButSentencePausesStay) {
  if (!have_mbrola()) GTEST_SKIP() << "mbrola or the br4 voice is not installed";
  ASSERT_TRUE(start());
  for (const std::string& text :
       {std::string("casa"), std::string("Bom dia. Tudo bem?"), std::string("Eu vou, mas volto já."_cp)}) {
    images_.clear();
    ASSERT_TRUE(synth_speak(*rt_, text));
    std::vector<int16_t> all;
    for (const Image& img : images_) all.insert(all.end(), img.samples.begin(), img.samples.end());
    // Samples whose magnitude exceeds 300 count as sound.
    auto loud = [](int16_t s) { return std::abs(int(s)) > 300; };
    const auto first = std::find_if(all.begin(), all.end(), loud);
    const auto last = std::find_if(all.rbegin(), all.rend(), loud);
    ASSERT_NE(first, all.end()) << text;
    // At most 320 samples (20 ms at 16 kHz) before the first loud sample.
    EXPECT_LE(first - all.begin(), 16000 * 20 / 1000) << text;
    // last is a reverse iterator, so this is the quiet tail: at most 2400 samples, or 150 ms.
    EXPECT_LE(last - all.rbegin(), 16000 * 150 / 1000) << text;
    if (text.starts_with("Bom")) {
      size_t run = 0, longest = 0;
      // last.base() is one past the last loud sample, so the scan covers first loud to last loud;
      // run counts quiet samples in a row and resets on each loud one.
      for (auto it = first; it != last.base(); ++it) {
        run = loud(*it) ? 0 : run + 1;
        longest = std::max(longest, run);
      }
      // The gap between the two sentences must reach 3200 samples, or 200 ms.
      EXPECT_GE(longest, 16000u * 200 / 1000) << "the pause after the first sentence";
    }
  }
}

TEST_F(SynthTest, SpeedFactorShortensTheAudio) {
  if (!have_mbrola()) GTEST_SKIP() << "mbrola or the br4 voice is not installed";
  ASSERT_TRUE(start());
  synth_set_factors(*rt_, 1.0, 1.0);
  ASSERT_TRUE(synth_speak(*rt_, "uma frase para medir a duração"_cp));
  const size_t slow = total_samples();
  images_.clear();
  synth_set_factors(*rt_, 1.0, 0.5);
  ASSERT_TRUE(synth_speak(*rt_, "uma frase para medir a duração"_cp));
  // Lowering the second factor from 1.0 to 0.5 must leave under three quarters of the samples:
  // 40000 before means fewer than 30000 after.
  EXPECT_LT(total_samples(), slow * 3 / 4);
}

TEST_F(SynthTest, BlankTextAndHostileText) {
  if (!have_mbrola()) GTEST_SKIP() << "mbrola or the br4 voice is not installed";
  ASSERT_TRUE(start());
  // Whitespace alone counts as success and plays nothing.
  EXPECT_TRUE(synth_speak(*rt_, " \t\r\n "));
  EXPECT_TRUE(images_.empty());
  std::string junk;
  for (int i = 0; i < 3000; ++i) junk += static_cast<char>(i * 131 % 256);
  // 3000 arbitrary byte values; the result is not checked, only that some audio comes out and that
  // speaking still works afterwards.
  synth_speak(*rt_, junk);
  EXPECT_FALSE(images_.empty());
  images_.clear();
  EXPECT_TRUE(synth_speak(*rt_, "casa"));  // and it still speaks afterwards
  EXPECT_FALSE(images_.empty());
}

// Each failure says what is missing and where it goes.
TEST_F(SynthTest, StartFailsWithoutVoiceProgramOrData) {
  // A voice that is not there is named, with its package when it is one of
  // the Brazilian voices.
  EXPECT_FALSE(start("/nonexistent/voice"));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Brisa: a voz /nonexistent/voice do MBROLA não foi encontrada"_cp}));
  messages_.clear();
  // A short voice name yields a hint naming the directory that holds the data files.
  EXPECT_FALSE(start("br9"));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Brisa: a voz br9 do MBROLA não foi encontrada; copie o arquivo "
                                                 "br9 para a pasta "_cp +
                                                 std::filesystem::path(kData).parent_path().string()}));
  messages_.clear();
  // A name ending in br1 adds the package name to the message.
  EXPECT_FALSE(start("/nonexistent/br1"));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Brisa: a voz /nonexistent/br1 do MBROLA não foi encontrada "_cp +
                                                 std::string("(pacote mbrola-br1)")}));
  messages_.clear();
  // Set to a missing program, then set back to "mbrola" before the checks that need the real
  // program.
  rt_->brisa.mbrola.program = "/nonexistent/mbrola";
  EXPECT_FALSE(start(kVoice));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Brisa: falta o programa MBROLA; instale o pacote mbrola"_cp}));
  messages_.clear();
  rt_->brisa.mbrola.program = "mbrola";
  if (!have_mbrola()) return;
  EXPECT_FALSE(synth_start(*rt_, "br4", kData + ".nrl", kData + ".exc", kData + ".dfn", "/nonexistent.pro",
                           kData + ".abr"));
  EXPECT_EQ(messages_, (std::vector<std::string>{"Configuração da prosódia não foi achada"_cp}));
  // A missing .nrl file must make start fail; its message is not checked.
  EXPECT_FALSE(synth_start(*rt_, "br4", "/nonexistent.nrl", kData + ".exc", kData + ".dfn", kData + ".pro",
                           kData + ".abr"));
}

TEST_F(SynthTest, TinyAudioIsPaddedToTwoHundredFiftySixBytes) {
  // The script discards its input and writes 10 bytes (5 samples); the image still holds 128
  // samples (256 bytes), and sample 5, the first one past the written bytes, is zero.
  rt_->brisa.mbrola.program = fake_program("cat > /dev/null; printf 'abcdefghij'");
  // Passes the .nrl data file as the voice, since these runs need only a readable file there.
  ASSERT_TRUE(start(kData + ".nrl"));  // any readable file stands for the voice
  ASSERT_TRUE(synth_speak(*rt_, "a"));
  ASSERT_EQ(images_.size(), 1u);
  ASSERT_EQ(images_[0].samples.size(), 128u);
  EXPECT_EQ(images_[0].samples[5], 0);
}

TEST_F(SynthTest, ACrashedProgramCostsOneTextOnly) {
  // Dies on the word "bazz", speaks ten samples otherwise.
  rt_->brisa.mbrola.program = fake_program(
      "input=$(cat); case \"$input\" in *zz*) kill -SEGV $$;; esac; printf '0123456789abcdefghij'");
  ASSERT_TRUE(start(kData + ".nrl"));
  EXPECT_FALSE(synth_speak(*rt_, "bazz"));
  images_.clear();
  EXPECT_TRUE(synth_speak(*rt_, "casa"));
  EXPECT_EQ(images_.size(), 1u);
}

TEST(MbrolaBinding, ResetDropsAudioAndFlushEndsTheUtterance) {
  if (!have_mbrola()) GTEST_SKIP() << "mbrola or the br4 voice is not installed";
  mbrola::State s;
  ASSERT_EQ(mbrola::init_MBR(s, kVoice), 0);
  std::vector<int16_t> buf(64000);
  for (const char* line : {"_ 50", "k 80 50 200", "a 200 50 220", "z 80", "a 200 50 180", "_ 50"})
    ASSERT_GE(mbrola::write_MBR(s, line), 0);
  // reset_MBR drops the queued lines, so nothing can be read afterwards.
  EXPECT_EQ(mbrola::reset_MBR(s), 0);
  EXPECT_EQ(mbrola::read_MBR(s, buf.data(), 64000), 0);  // nothing of the dropped text arrives

  for (const char* line : {"_ 50", "k 80 50 200", "a 200 50 220", "_ 50"}) mbrola::write_MBR(s, line);
  // flush_MBR ends the utterance, so the read loop stops once read_MBR returns 0 or less.
  mbrola::flush_MBR(s);
  int total = 0, n;
  while ((n = mbrola::read_MBR(s, buf.data(), 64000)) > 0) total += n;
  // The lines written total 380 ms, so between 4000 and 8000 samples at 16 kHz are expected.
  EXPECT_GT(total, 16000 * 250 / 1000);  // about the 380 ms written
  EXPECT_LT(total, 16000 * 500 / 1000);
  EXPECT_EQ(mbrola::lastError_MBR(s), 0);
  EXPECT_EQ(mbrola::getFreq_MBR(s), 16000);
  mbrola::close_MBR(s);
  // After close_MBR a write must return a negative value at once.
  EXPECT_LT(mbrola::write_MBR(s, "a 100"), 0);  // closed: refused, not hung
}

TEST(MbrolaBinding, AHungProgramIsEnded) {
  const std::string path =
      std::filesystem::temp_directory_path() / ("hung_mbrola_" + std::to_string(::getpid()));
  // The script answers only when its second argument contains "probe"; otherwise it sleeps 30 s
  // without reading.
  std::ofstream(path) << "#!/bin/sh\ncase \"$2\" in *probe*) cat >/dev/null;; *) exec sleep 30;; esac\n";
  ::chmod(path.c_str(), 0755);
  mbrola::State s;
  s.program = path;
  // read_MBR waits only 200 ms for the process before giving up.
  s.timeout_ms = 200;
  // The database name tells the stand-in to answer the start-up probe.
  const std::string voice = std::filesystem::temp_directory_path() / "probe_voice";
  std::ofstream(voice) << "x";
  ASSERT_EQ(mbrola::init_MBR(s, voice.c_str()), 0);
  mbrola::write_MBR(s, "a 100");  // the spare child is used: the reset replaces it
  // Changing the database makes the process started by reset_MBR miss "probe", so it sleeps.
  s.database = "/tmp/other";
  mbrola::reset_MBR(s);
  mbrola::write_MBR(s, "a 100");
  mbrola::flush_MBR(s);
  int16_t buf[100];
  // The read returns no audio after the timeout instead of blocking for the 30 s sleep, and it
  // records kChildHung.
  EXPECT_EQ(mbrola::read_MBR(s, buf, 100), 0);
  EXPECT_EQ(mbrola::lastError_MBR(s), mbrola::kChildHung);
  mbrola::close_MBR(s);
  std::filesystem::remove(path);
  std::filesystem::remove(voice);
}

}  // namespace
}  // namespace cantoria
