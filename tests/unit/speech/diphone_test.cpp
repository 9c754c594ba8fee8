// The sound half of the diphone voice: the unit index, letter files, and how
// a transcription is cut into tokens, groups and units and gathered into
// WAV images.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "speech/diphone_voice.h"
#include "speech/translator_rules.h"
#include "text/literal.h"

namespace cantoria::diphone {
namespace {

void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put_id(std::vector<uint8_t>& v, const char* id) {
  v.insert(v.end(), id, id + 4);
}

std::vector<uint8_t> index_record(const std::string& name, uint16_t length, uint32_t offset) {
  std::vector<uint8_t> r;
  r.push_back(static_cast<uint8_t>(name.size()));
  for (size_t i = 0; i < 8; ++i) r.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  put16(r, length);
  put32(r, offset);
  return r;
}

// A voice whose every unit is a run of one byte value (200 and up), so the
// played sound can be read back as the list of units and their lengths.
struct FakeVoice {
  UnitSource source;
  std::map<uint8_t, std::string> names;

  FakeVoice(std::initializer_list<std::pair<const char*, uint16_t>> units) {
    std::vector<uint8_t> index;
    uint8_t value = 200;
    for (const auto& [name, length] : units) {
      const auto rec = index_record(name, length, static_cast<uint32_t>(source.samples.size()));
      index.insert(index.end(), rec.begin(), rec.end());
      source.samples.insert(source.samples.end(), length, value);
      names[value++] = name;
    }
    source.index = parse_index(index.data(), index.size());
  }
};

struct Played {
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::string> missing;
  std::vector<uint8_t> samples() const {
    std::vector<uint8_t> all;
    for (const auto& im : images) all.insert(all.end(), im.begin() + kImageHeaderSize, im.end());
    return all;
  }
};

AssemblyHooks hooks_for(Played& played) {
  AssemblyHooks hooks;
  hooks.play = [&played](const std::vector<uint8_t>& image) { played.images.push_back(image); };
  hooks.letter_samples = [](std::string_view unit) {
    if (unit == "_112") return std::vector<uint8_t>(30, 240);
    if (unit == "_44") return std::vector<uint8_t>(20, 241);
    return std::vector<uint8_t>{};
  };
  hooks.missing = [&played](std::string_view unit) { played.missing.emplace_back(unit); };
  return hooks;
}

// "$KA:100 ~200 _44:20": units by name, silence as "~", letters by code,
// anything else as "noise".
std::string describe(const FakeVoice& voice, const std::vector<uint8_t>& samples) {
  std::string out;
  size_t i = 0;
  while (i < samples.size()) {
    size_t j = i;
    const uint8_t v = samples[i];
    const bool noise = v < 200 && v != 128;
    // Noise may hold the silence value too: it runs on to the next unit.
    while (j < samples.size() && (noise ? samples[j] < 200 : samples[j] == v)) ++j;
    if (!out.empty()) out += ' ';
    if (v == 128) {
      out += "~";
    } else if (noise) {
      out += "noise:";
    } else if (v == 240) {
      out += "_112:";
    } else if (v == 241) {
      out += "_44:";
    } else {
      out += voice.names.at(v) + ":";
    }
    out += std::to_string(j - i);
    i = j;
  }
  return out;
}

std::string speak(const FakeVoice& voice, std::string_view transcription, Timing timing = {},
                  bool no_pause = false, Played* out = nullptr) {
  Played played;
  speak_transcription(voice.source, timing, hooks_for(played), transcription, no_pause);
  if (out) *out = played;
  return describe(voice, played.samples());
}

const FakeVoice& test_voice() {
  static const FakeVoice voice{{"$KA", 100}, {"$K", 40},  {"$A", 60},       {"$S", 50},      {"$P", 30},
                               {"$RA", 90},  {"$AW", 80}, {"$KACIRC", 100}, {"$AWTIL", 120}, {"$ACIRC", 60},
                               {"$NN", 40},  {"$RR", 70}, {"$E", 60},       {"$PP", 15}};
  return voice;
}

TEST(DiphoneAssembly, TokensAreSplitIntoUnits) {
  struct Case {
    const char* transcription;
    const char* heard;
  } cases[] = {
      {"[ka ]", "$KA:100"},
      {"[k/a ]", "$KA:100"},       // groups join into one token
      {"[pra ]", "$P:30 $RA:90"},  // a leading consonant stands alone
      {"[kas]", "$KA:100 $S:50"},  // so does a trailing one
      {"[as]", "$A:42 $S:50"},     // a short token before "s" is shortened
      {"[karr]", "$KA:100 $RR:70"},
      {"[kaw ]", "$KA:60 $AW:80"},           // the vowel before a semivowel is shortened
      {"[ka~w ]", "$KACIRC:60 $AWTIL:120"},  // a nasal diphthong
      {"[ /_p]", "_112:30"},                 // a spelled letter
      {"[ /_x]", ""},                        // no letter file: silence, not noise
  };
  for (const auto& c : cases) EXPECT_EQ(speak(test_voice(), c.transcription), c.heard) << c.transcription;
}

TEST(DiphoneAssembly, MissingUnitsFallBack) {
  struct Case {
    const char* transcription;
    const char* heard;
    const char* missing;
  } cases[] = {
      {"[ke ]", "$K:36 $E:60", "ke"},                        // ends in a vowel: consonant, then the vowel
      {"[pa^ ]", "$P:27 $ACIRC:60", "paCIRC"},               // the closed vowel on its own
      {"[pa~ ]", "$P:24 $ACIRC:54 $NN:36", "paTIL paCIRC"},  // nasal: closed vowel, then the murmur
      {"[q ]", "noise:300", "q"},
      {"[kz ]", "", "kz"},
  };
  for (const auto& c : cases) {
    Played played;
    EXPECT_EQ(speak(test_voice(), c.transcription, {}, false, &played), c.heard) << c.transcription;
    std::string missing;
    for (const auto& m : played.missing) missing += (missing.empty() ? "" : " ") + m.substr(1);
    EXPECT_EQ(missing, c.missing) << c.transcription;
  }
}

TEST(DiphoneAssembly, UnstressedUnitsAreCut) {
  const Timing cut{30, 0, 0};
  EXPECT_EQ(speak(test_voice(), "[ka ]", cut), "$KA:70");
  EXPECT_EQ(speak(test_voice(), "[kA ]", cut), "$KA:100");
  EXPECT_EQ(speak(test_voice(), "[a ]", cut), "$A:60");  // two-character names are never cut
  EXPECT_EQ(speak(test_voice(), "[ka ]", Timing{30, 80, 0}), "$KA:80");
  EXPECT_EQ(speak(test_voice(), "[ka ]", Timing{30, 500, 0}), "$KA:100");
  // The stress ends with the stressed group and starts again with each word.
  // (All three are one unit, heard as one run: 100 + 70 + 70.)
  EXPECT_EQ(speak(test_voice(), "[kA /ka ][ka ]", cut), "$KA:240");
}

TEST(DiphoneAssembly, WordGapsAndPauses) {
  const Timing gap{0, 0, 250};
  EXPECT_EQ(speak(test_voice(), "[ka ][a ]", gap), "$KA:100 ~200 $A:60");
  EXPECT_EQ(speak(test_voice(), "[ka ][a ]"), "$KA:100 $A:60");
  // A token of nine characters is ended by the next "/", which counts as a word end.
  EXPECT_EQ(speak(test_voice(), "[pppppppp/p/ka ]", gap), "$P:210 $PP:15 ~200 $KA:100");
  EXPECT_EQ(speak(test_voice(), "[ka ][ /_,][ka ]"), "$KA:100 ~4000 $KA:100");
  EXPECT_EQ(speak(test_voice(), "[ /_.]"), "~8000");
  EXPECT_EQ(speak(test_voice(), "[ /_:]"), "~8000");
  EXPECT_EQ(speak(test_voice(), "[ /_;]"), "~6000");
  EXPECT_EQ(speak(test_voice(), "[ /_,]", {}, true), "_44:20");
}

TEST(DiphoneAssembly, ImagesNeverPassTheBufferAndLoseNothing) {
  const FakeVoice voice{{"$L", 30000}};
  Played played;
  speak(voice, "[l][l][l]", {}, false, &played);
  ASSERT_EQ(played.images.size(), 2u);
  EXPECT_EQ(played.images[0].size(), kImageHeaderSize + 60000);
  EXPECT_EQ(played.samples().size(), 90000u);
  for (const auto& image : played.images) {
    ASSERT_LT(image.size(), kSoundBufferSize);
    uint32_t riff, data;
    std::memcpy(&riff, image.data() + 4, 4);
    std::memcpy(&data, image.data() + 40, 4);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
    EXPECT_EQ(data, image.size() - kImageHeaderSize);
    EXPECT_EQ(riff, data + 36);
  }

  // A letter sound as long as the whole buffer goes in pieces.
  Played letters;
  AssemblyHooks hooks = hooks_for(letters);
  hooks.letter_samples = [](std::string_view) { return std::vector<uint8_t>(kSoundBufferSize, 250); };
  speak_transcription(voice.source, {}, hooks, "[ /_a]", false);
  EXPECT_EQ(letters.samples().size(), kSoundBufferSize);
  EXPECT_EQ(letters.images.size(), 2u);
}

TEST(DiphoneIndex, RecordsAreReadSortedAndBounded) {
  std::vector<uint8_t> bytes;
  for (const auto& r : {index_record("$KA", 100, 500), index_record("$A", 60, 0), index_record("$B", 7, 9)}) {
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  auto too_long = index_record("$ABCDEFG", 5, 1);
  too_long[0] = 200;  // a length byte beyond the name field
  bytes.insert(bytes.end(), too_long.begin(), too_long.end());
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});  // not a whole record

  const auto index = parse_index(bytes.data(), bytes.size());
  ASSERT_EQ(index.size(), 4u);
  EXPECT_EQ(index[0].name, "$A");
  EXPECT_EQ(index[3].name, "$KA");
  ASSERT_NE(find_unit(index, "$KA"), nullptr);
  EXPECT_EQ(find_unit(index, "$KA")->length, 100);
  EXPECT_EQ(find_unit(index, "$KA")->offset, 500u);
  EXPECT_NE(find_unit(index, "$ABCDEFG"), nullptr);
  EXPECT_EQ(find_unit(index, "$K"), nullptr);

  // Units that point past the sample file give what there is.
  FakeVoice voice{{"$A", 10}};
  voice.source.index = index;
  EXPECT_EQ(speak(voice, "[b]"), "$A:1");
  EXPECT_EQ(speak(voice, "[ka ]"), "");
}

std::vector<uint8_t> wav(uint16_t bits, uint16_t channels, std::vector<uint8_t> samples,
                         bool extra_chunk = false) {
  std::vector<uint8_t> w;
  put_id(w, "RIFF");
  put32(w, 0);
  put_id(w, "WAVE");
  put_id(w, "fmt ");
  put32(w, 16);
  put16(w, 1);
  put16(w, channels);
  put32(w, 11025);
  put32(w, 11025 * channels * bits / 8);
  put16(w, channels * bits / 8);
  put16(w, bits);
  if (extra_chunk) {
    put_id(w, "LIST");
    put32(w, 3);
    w.insert(w.end(), {1, 2, 3, 0});  // odd size, padded
  }
  put_id(w, "data");
  put32(w, static_cast<uint32_t>(samples.size()));
  w.insert(w.end(), samples.begin(), samples.end());
  return w;
}

TEST(DiphoneLetterFiles, OnlyWellFormedEightBitMonoIsUsed) {
  const std::vector<uint8_t> five = {1, 2, 3, 4, 5};
  EXPECT_EQ(wav_file_samples(wav(8, 1, five).data(), wav(8, 1, five).size()), five);
  const auto with_list = wav(8, 1, five, true);
  EXPECT_EQ(wav_file_samples(with_list.data(), with_list.size()), five);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } bad[] = {
      {"16-bit", wav(16, 1, five)},
      {"stereo", wav(8, 2, five)},
      {"not RIFF",
       [&] {
         auto w = wav(8, 1, five);
         w[3] = 'X';
         return w;
       }()},
      {"truncated header",
       [&] {
         auto w = wav(8, 1, five);
         w.resize(30);
         return w;
       }()},
      {"huge fmt chunk",
       [&] {
         auto w = wav(8, 1, five);
         w[16] = w[17] = w[18] = 0xFF;
         return w;
       }()},
      {"data before fmt",
       [&] {
         std::vector<uint8_t> w;
         put_id(w, "RIFF");
         put32(w, 0);
         put_id(w, "WAVE");
         put_id(w, "data");
         put32(w, 5);
         w.insert(w.end(), five.begin(), five.end());
         return w;
       }()},
      {"empty", {}},
  };
  for (const auto& c : bad) EXPECT_TRUE(wav_file_samples(c.file.data(), c.file.size()).empty()) << c.what;

  // A data size beyond the file gives what the file holds.
  auto huge_data = wav(8, 1, five);
  huge_data[40] = huge_data[41] = huge_data[42] = huge_data[43] = 0xFF;
  EXPECT_EQ(wav_file_samples(huge_data.data(), huge_data.size()), five);
}

// The shipped rules and the generated inventory belong together: every
// unit the rules lead to must be in the index, or the word is heard with
// holes and noise.
TEST(DiphoneShippedVoice, EveryWordFindsItsUnits) {
  const std::string dir = std::string(CANTORIA_BINARY_DIR) + "/voz/difones/";
  std::ifstream ind(dir + "DIFONES2.IND", std::ios::binary), dif(dir + "DIFONES2.DIF", std::ios::binary);
  if (!ind || !dif) GTEST_SKIP() << "the voice data has not been generated (target voice_data)";
  const std::vector<uint8_t> index_bytes((std::istreambuf_iterator<char>(ind)), {});
  UnitSource source;
  source.samples.assign(std::istreambuf_iterator<char>(dif), {});
  EXPECT_EQ(index_bytes.size() % kIndexRecordSize, 0u);
  source.index = parse_index(index_bytes.data(), index_bytes.size());
  for (const auto& rec : source.index) {
    EXPECT_GT(rec.length, 0) << rec.name;
    EXPECT_LE(rec.offset + rec.length, source.samples.size()) << rec.name;
  }

  auto read = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  translator::RuleSet rules;
  translator::parse_rules(read(dir + "regras.rgr"), rules);
  translator::parse_exceptions(read(dir + "portug.exc"), rules);

  const char* texts[] = {
      "Bem-vindo ao Vidaria, digite o que você quer procurar"_cp,
      "o arquivo não foi encontrado na pasta de downloads"_cp,
      "quatro horas e vinte minutos de quinta-feira",
      "pressione enter para confirmar ou escape para sair",
      "a música, o vídeo e a imagem estão prontos"_cp,
      "aguarde, carregando a página de resultados"_cp,
      "erro de execução na linha"_cp,
      "ação coração mãos pães põe irmã também ninguém"_cp,
      "chuva filho ninho carro rato honra guerra quero aquilo",
      "brasil papel céu chapéu herói anéis sol azul mal"_cp,
      "táxi exame texto próximo máximo sexo fixo"_cp,
      "praia saída país juiz rainha saindo muito cuidado"_cp,
      "obter pneu psicólogo advogado ritmo técnica"_cp,
      "flor prato branco claro grande três livro planta"_cp,
      "xícara janela hoje gente girafa quilo queijo"_cp,
      "pouco outro louco feito seis lei peixe caixa",
      "quando qual água guarda linguiça aguentar"_cp,
      "Tchau, obrigado! Até amanhã."_cp,
      "ÁÉÍÓÚ àâêôãõ çÇ ü"_cp,
  };
  std::vector<std::string> missing;
  AssemblyHooks hooks;
  hooks.missing = [&](std::string_view unit) { missing.emplace_back(unit); };
  for (const char* text : texts) {
    missing.clear();
    speak_transcription(source, {}, hooks, translator::translate(rules, text), false);
    std::string list;
    for (const auto& m : missing) list += m + " ";
    EXPECT_TRUE(missing.empty()) << text << " -> " << translator::translate(rules, text)
                                 << "\nmissing: " << list;
  }
}

}  // namespace
}  // namespace cantoria::diphone
