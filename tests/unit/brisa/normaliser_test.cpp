// Number words, ordinals, symbol names and the rewriting of whole lines.
#include "brisa/normaliser.h"

#include <gtest/gtest.h>

#include <string>

#include "text/literal.h"

namespace cantoria::brisa {
namespace {

TEST(CardinalWords, Table) {
  const struct {
    uint64_t value;
    const char* words;
  } cases[] = {
      {0, "zero"},
      {1, "um"},
      {10, "dez"},
      {16, "dezesseis"},
      {21, "vinte e um"},
      {55, "cinqüenta e cinco"_cp},
      {100, "cem"},
      {101, "cento e um"},
      {105, "cento e cinco"},
      {110, "cento e dez"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1120, "mil e cento e vinte"},
      {2000, "dois mil "},
      {21000, "vinte e um mil "},
      {100000, "cem mil "},
      {1000000, "um milhão "_cp},
      {2500000, "dois milhões e quinhentos mil "_cp},
      {1000000000, "um bilhão "_cp},
      {1000000001, "um bilhão e um"_cp},
      {999999999999999ULL,
       "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões novecentos e noventa e nove "
       "milhões novecentos e noventa e nove mil e novecentos e noventa e nove"_cp},
  };
  for (const auto& c : cases) EXPECT_EQ(cardinal_words(c.value), c.words) << c.value;
}

TEST(OrdinalWords, Table) {
  EXPECT_EQ(ordinal_words(1, Gender::Masculine), "primeiro");
  EXPECT_EQ(ordinal_words(2, Gender::Feminine), "segunda");
  EXPECT_EQ(ordinal_words(21, Gender::Feminine), "vigésima primeira"_cp);
  EXPECT_EQ(ordinal_words(100, Gender::Masculine), "centésimo"_cp);
  EXPECT_EQ(ordinal_words(1999, Gender::Masculine), "milésimo nongentésimo nonagésimo nono"_cp);
  EXPECT_EQ(ordinal_words(2000, Gender::Masculine), "dois mil ");
  EXPECT_EQ(ordinal_words(0, Gender::Feminine), "zero");
}

TEST(SymbolName, NamedAndUnnamedCodes) {
  EXPECT_EQ(symbol_name('?'), "interrogação"_cp);
  EXPECT_EQ(symbol_name('C'), " sê"_cp);
  EXPECT_EQ(symbol_name(0xE0), "A grave");  // à borrows the capital's name
  EXPECT_EQ(symbol_name(0xE7), "Cê cedilha"_cp);
  EXPECT_EQ(symbol_name(0x80), "");  // the euro sign has no name
  EXPECT_EQ(symbol_name(9), "");
  EXPECT_EQ(symbol_name(0xFF), "");
}

Abbreviations table_with(std::string_view text) {
  Abbreviations t;
  parse_abbreviations(t, text);
  return t;
}

TEST(NormaliseText, Examples) {
  const Abbreviations abbr = table_with("SR=senhor\nDR=doutor\n");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"007", "zero zero sete "},
      {"2222-3333", " dois dois dois dois traço três três três três "_cp},
      {"3,5", "três vírgula cinco "_cp},
      {"3.14", "três ponto quatorze "_cp},
      {"1.000 reais", "mil   reais"},
      {"10.5000", "dez ponto cinco mil  "},
      {"-5", "menos cinco "},
      {"sim - não"_cp, "sim , não"_cp},
      {"1º"_cp, "primeiro "},
      {"2ª"_cp, "segunda "},
      {"3os.", "terceiros "},
      {"21ª"_cp, "vigésima primeira "_cp},
      {"Sr. Silva", "senhor Silva"},
      {"Sr.", "Sr."},
      {"Dr. Sr. X", "doutor senhor xis"},
      {"CPF", " sêpêéfe"_cp},
      {"b", "bê"_cp},
      {"www.abc", "dábliudábliudábliu ponto abc"_cp},
      {"?", "interrogação"_cp},
      {"à"_cp, "A grave"},
      {"100%", "cem  porcento "},
      {"x€y"_cp, "xis  ípsilon"_cp},
      {"1234567890123456",
       "cento e vinte e três trilhões quatrocentos e cinqüenta e seis bilhões setecentos e "
       "oitenta e nove milhões doze mil e trezentos e quarenta e cinco seis "_cp},
      {"a\tb\r\n", "abê"_cp},
      {"Ele... foi", "Ele...  foi"},
      {"guarda-chuva", "guarda-chuva"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_text(abbr, c.in), c.out) << c.in;
}

TEST(Abbreviations, FileFormatAndLimits) {
  Abbreviations t =
      table_with("; comment\n\n  av = avenida  \nsem sinal de igual\nPÁG=página\nav=outra\n"_cp);
  ASSERT_EQ(t.entries.size(), 4u);
  EXPECT_EQ(find_abbreviation(t, "Av"), "avenida");  // the first equal key wins
  EXPECT_EQ(find_abbreviation(t, "pág"_cp), "página"_cp);  // accented letters are upper-cased too
  EXPECT_EQ(t.entries[1].key, "");
  EXPECT_EQ(t.entries[1].expansion, "sem sinal de igual");
  EXPECT_EQ(find_abbreviation(t, "rua"), "");

  std::string many;
  for (int i = 0; i < 2100; ++i) many += "K" + std::to_string(i) + "=x\n";
  many += std::string("LONG=") + std::string(5000, 'y') + "\n";
  t = table_with(many);
  EXPECT_EQ(t.entries.size(), Abbreviations::kCapacity);
  EXPECT_EQ(find_abbreviation(t, "K2050"), "");

  t = table_with(std::string("LONG=") + std::string(5000, 'y'));
  EXPECT_EQ(find_abbreviation(t, "long").size(), 999u);
  EXPECT_FALSE(load_abbreviations(t, "/nonexistent/portug.abr"));
}

// Hostile input: long texts, binary bytes and huge numbers end without a
// crash and with output of a bounded size.
TEST(NormaliseText, HostileInput) {
  const Abbreviations abbr = table_with("SR=senhor\n");
  std::string binary;
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>(i * 37 % 256);
  const std::string out = normalise_text(abbr, binary);
  EXPECT_LT(out.size(), binary.size() * 40);
  EXPECT_FALSE(normalise_text(abbr, std::string(40, '9')).empty());
  EXPECT_FALSE(normalise_text(abbr, "((((((!!??..,,;;))))))").empty());
  EXPECT_FALSE(normalise_text(abbr, std::string(100000, '-')).empty());
}

}  // namespace
}  // namespace cantoria::brisa
