// Number words, ordinals, symbol names and the rewriting of whole lines.
#include "brisa/normaliser.h"

#include <gtest/gtest.h>

#include <string>

#include "brisa/vocabulary.h"
#include "text/literal.h"

namespace cantoria::brisa {
namespace {

// Blanks only separate words for the later stages; compare without runs of
// them nor blanks before a punctuation mark.
std::string squeezed(std::string_view text) {
  // Builds the result one character at a time, so each check looks at what was already kept, not
  // at the input.
  std::string out;
  for (char c : text) {
    // A blank at the start or after another blank is dropped, so a run of blanks becomes one.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    // A blank just before a punctuation mark is taken back, so "sim , não" becomes "sim, não".
    // Together with the trailing trim, "  a  b  " becomes "a b".
    if (std::string_view(",.;:!?").find(c) != std::string_view::npos && !out.empty() && out.back() == ' ')
      out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The cases pin the "e" between groups: 1101 and 1822 have none before the last hundreds, while
// 1200 and 2024 do. 100 is "cem" but 101 is "cento e um", and the largest case, fifteen nines,
// reaches the trillions.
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
      {1000, "mil"},
      {1001, "mil e um"},
      // "e" before the last group only when it is below a hundred or a
      // round hundred, as Brazilians say numbers.
      {1101, "mil cento e um"},
      {1120, "mil cento e vinte"},
      {1200, "mil e duzentos"},
      {1500, "mil e quinhentos"},
      {1822, "mil oitocentos e vinte e dois"},
      {2000, "dois mil"},
      {2024, "dois mil e vinte e quatro"},
      {21000, "vinte e um mil"},
      {100000, "cem mil"},
      {1000000, "um milhão"_cp},
      {1000500, "um milhão e quinhentos"_cp},
      {1250000, "um milhão duzentos e cinqüenta mil"_cp},
      {2500000, "dois milhões e quinhentos mil"_cp},
      {1000000000, "um bilhão"_cp},
      {1000000001, "um bilhão e um"_cp},
      {999999999999999ULL,
       "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões novecentos e noventa e nove "
       "milhões novecentos e noventa e nove mil novecentos e noventa e nove"_cp},
  };
  for (const auto& c : cases) EXPECT_EQ(cardinal_words(c.value), c.words) << c.value;
}

// Thousands and units agree with a feminine noun; millions are nouns of
// their own and keep the masculine count.
TEST(CardinalWords, Feminine) {
  // Only units and hundreds change form: 2000 gives "duas mil" but 2000000 gives "dois milhões",
  // and 200000002 mixes masculine millions with feminine units.
  const struct {
    uint64_t value;
    const char* words;
  } cases[] = {
      {1, "uma"},
      {2, "duas"},
      {12, "doze"},
      {21, "vinte e uma"},
      {22, "vinte e duas"},
      {100, "cem"},
      {101, "cento e uma"},
      {200, "duzentas"},
      {532, "quinhentas e trinta e duas"},
      {1000, "mil"},
      {2000, "duas mil"},
      {201000, "duzentas e uma mil"},
      {2000000, "dois milhões"_cp},
      {200000002, "duzentos milhões e duas"_cp},
  };
  for (const auto& c : cases) EXPECT_EQ(cardinal_words(c.value, Gender::Feminine), c.words) << c.value;
}

TEST(OrdinalWords, Table) {
  // Ordinals are read place by place, so 1999 gives thousandth, nine-hundredth, ninetieth and
  // ninth in one phrase. 2000 comes back as the cardinal "dois mil" and 0 as "zero", whatever the
  // gender.
  EXPECT_EQ(ordinal_words(1, Gender::Masculine), "primeiro");
  EXPECT_EQ(ordinal_words(2, Gender::Feminine), "segunda");
  EXPECT_EQ(ordinal_words(21, Gender::Feminine), "vigésima primeira"_cp);
  EXPECT_EQ(ordinal_words(100, Gender::Masculine), "centésimo"_cp);
  EXPECT_EQ(ordinal_words(1999, Gender::Masculine), "milésimo nongentésimo nonagésimo nono"_cp);
  EXPECT_EQ(ordinal_words(2000, Gender::Masculine), "dois mil");
  EXPECT_EQ(ordinal_words(0, Gender::Feminine), "zero");
}

TEST(RomanValue, UsualSpellingOnly) {
  const struct {
    const char* letters;
    int value;
  } cases[] = {{"I", 1},          {"IV", 4},   {"IX", 9}, {"XIV", 14}, {"XX", 20}, {"XXI", 21}, {"XCIX", 99},
               {"MCMXCIV", 1994}, {"IIII", 0}, {"IC", 0}, {"VX", 0},   {"ABC", 0}, {"", 0},     {"iv", 0}};
  for (const auto& c : cases) EXPECT_EQ(roman_value(c.letters), c.value) << c.letters;
}

// Singular and plural agree (pizza, pizzas), and words with the same ending split both ways: vezes
// against meses, and semanas against problemas.
TEST(FeminineNoun, EndingsAndExceptions) {
  const struct {
    const char* word;
    bool feminine;
  } cases[] = {
      {"pizza", true},      {"pizzas", true},  {"semanas", true},     {"canção"_cp, true},
      {"canções"_cp, true}, {"cidades", true}, {"viagens", true},     {"vezes", true},
      {"flores", true},     {"mãos"_cp, true}, {"questões"_cp, true}, {"noites", true},
      {"livros", false},    {"dias", false},   {"problemas", false},  {"programas", false},
      {"dentistas", false}, {"meses", false},  {"anos", false},       {"reais", false},
      {"sofás"_cp, false},  {"a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_feminine_noun(c.word), c.feminine) << c.word;
}

// The shouted flag makes DE and PRAZO count as words. Otherwise consonant clusters such as CPF and
// INSS are spelled, while FIFA and UNESCO are read; among hyphenated capitals, a part such as RJ
// or UFRJ makes the whole spelled.
TEST(AcronymIsWord, SpelledUnlessSaidAsAWord) {
  const struct {
    const char* upper;
    bool shouted;
    bool word;
  } cases[] = {
      {"INSS", false, false},  {"IBGE", false, false},   {"CPF", false, false},   {"FGTS", false, false},
      {"IPTU", false, false},  {"UTI", false, false},    {"ONU", false, false},   {"FIFA", false, true},
      {"UNESCO", false, true}, {"INMETRO", false, true}, {"SEBRAE", false, true}, {"DE", false, false},
      {"DE", true, true},      {"NÃO"_cp, false, true},  {"PRAZO", true, true},   {"AIDS", false, true},
      // hyphenated capitals: a word when every part can be said
      {"GUARDA-CHUVA", false, true}, {"SEGUNDA-FEIRA", false, true}, {"BEM-TE-VI", false, true},
      {"RJ-SP", false, false},       {"UFRJ-COPPE", false, false},
  };
  for (const auto& c : cases) {
    // ONU is in the table of words, everything else follows the rule.
    const bool expected = std::string_view(c.upper) == "ONU" ? true : c.word;
    EXPECT_EQ(acronym_is_word(c.upper, c.shouted), expected) << c.upper;
  }
}

// Codes are single bytes of the text's 8-bit character set. Letters of both cases get a name,
// while a tab, 0x80 and 0xFF get the empty string.
TEST(SymbolName, NamedAndUnnamedCodes) {
  EXPECT_EQ(symbol_name('?'), "interrogação"_cp);
  EXPECT_EQ(symbol_name('C'), "cê"_cp);
  EXPECT_EQ(symbol_name('g'), "gê"_cp);
  EXPECT_EQ(symbol_name(0xE0), "A grave");  // à borrows the capital's name
  // The small ç at 0xE7 gets the capital's name as well.
  EXPECT_EQ(symbol_name(0xE7), "Cê cedilha"_cp);
  EXPECT_EQ(symbol_name(0x80), "");  // the euro sign has no name
  EXPECT_EQ(symbol_name(9), "");
  EXPECT_EQ(symbol_name(0xFF), "");
}

TEST(SymbolName, TheBackslashByBuild) {
  const Abbreviations none;
  EXPECT_EQ(symbol_name('\\'), "raiz");
  // normalise_text with no abbreviations shows that the name reaches the spoken text, not only the
  // lookup.
  EXPECT_EQ(normalise_text(none, "\\"), "raiz");
  EXPECT_EQ(symbol_name('\\', kReducedBuild.backslash_name), "barra invertida");
  EXPECT_EQ(normalise_text(none, "\\", kReducedBuild.backslash_name), "barra invertida");
  // The reduced build's name is used for a backslash inside a word too, and the forward slash
  // keeps the same name in both builds.
  EXPECT_NE(normalise_text(none, "a\\b", kReducedBuild.backslash_name).find("barra invertida"),
            std::string::npos);
  EXPECT_EQ(symbol_name('/', kReducedBuild.backslash_name), symbol_name('/'));
}

// Parses the text into a fresh table, as the abbreviation file would be parsed.
Abbreviations table_with(std::string_view text) {
  Abbreviations t;
  parse_abbreviations(t, text);
  return t;
}

// The table holds just SR and DR, so the other cases show the rules without the shipped file.
TEST(NormaliseText, Examples) {
  // Keys are written without the full stop, yet "Sr." in the text finds SR.
  const Abbreviations abbr = table_with("SR=senhor\nDR=doutor\n");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"007", "zero zero sete"},
      {"2222-3333", "dois dois dois dois, três três três três"_cp},
      {"3,5", "três vírgula cinco"_cp},
      {"3.14", "três ponto quatorze"_cp},
      {"1.000 reais", "mil reais"},
      {"10.5000", "dez ponto cinco mil"},
      {"-5", "menos cinco"},
      {"sim - não"_cp, "sim, não"_cp},
      {"1º"_cp, "primeiro"},
      {"2ª"_cp, "segunda"},
      {"3os.", "terceiros"},
      {"21ª"_cp, "vigésima primeira"_cp},
      {"Sr. Silva", "senhor Silva"},
      {"Dr. Sr. X", "doutor senhor xis"},
      // The full stop that ends the text stays, to end the sentence.
      {"Falei com o Sr.", "Falei com o senhor."},
      {"CPF", "cê pê éfe"_cp},
      {"b", "bê"_cp},
      {"www.abc", "dábliu dábliu dábliu ponto abc"_cp},
      {"?", "interrogação"_cp},
      {"# &", "cerquilha é comercial"_cp},  // the names the recorded voice says too
      {"à"_cp, "A grave"},
      {"100%", "cem por cento"},
      {"x€y"_cp, "xis ípsilon"_cp},
      {"1234567890123456",
       "cento e vinte e três trilhões quatrocentos e cinqüenta e seis bilhões setecentos e "
       "oitenta e nove milhões doze mil trezentos e quarenta e cinco seis"_cp},
      {"a\tb\r\n", "a bê"_cp},
      {"Ele... foi", "Ele... foi"},
      {"guarda-chuva", "guarda-chuva"},
      {"GUARDA-CHUVA", "GUARDA-CHUVA"},
      // a vowel-initial acronym of two syllables keeps its first-syllable
      // stress; in a text all in capitals only the known acronyms do
      {"a ONU e a UNE", "a ÓNU e a ÚNE"_cp},
      {"OTAN", "OTAN"},
      {"ELE E ELA VIRAM A ONU", "ELE E ELA VIRAM A ÓNU"_cp},
      {"Sim, não; talvez!"_cp, "Sim, não; talvez!"_cp},
  };
  // squeezed merges runs of blanks, so the cases pin only words and punctuation. "10.5000" has
  // four digits after the dot and reads as a decimal point, while "1.000" groups thousands. The
  // sixteen-digit number is read as fifteen digits plus a lone "seis".
  for (const auto& c : cases) EXPECT_EQ(squeezed(normalise_text(abbr, c.in)), c.out) << c.in;
}

// Everyday sentences of every kind, with the shipped abbreviations, as a
// Brazilian reads them. Punctuation is left out of the comparison.
TEST(NormaliseText, EverydaySentences) {
  Abbreviations abbr;
  // The abbreviation file is the one in the source tree, found through CANTORIA_SOURCE_DIR, so the
  // expected readings change when that file changes.
  ASSERT_TRUE(load_abbreviations(abbr, std::string(CANTORIA_SOURCE_DIR) + "/data/brisa/portug.abr"));
  auto words = [&](std::string_view in) {
    std::string out;
    for (char c : normalise_text(abbr, in)) {
      // Punctuation and brackets become blanks, which squeezed then merges, so "Lápis, papel"
      // compares as "Lápis papel". Quotes and apostrophes are not touched here, so the normaliser
      // itself must drop them.
      if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '(' || c == ')')
        c = ' ';
      out += c;
    }
    return squeezed(out);
  };
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // money
      {"A bolsa custa R$ 129,99.", "A bolsa custa cento e vinte e nove reais e noventa e nove centavos"},
      {"Devolveram R$ 1,00.", "Devolveram um real"},
      {"Sobrou R$ 0,05.", "Sobrou cinco centavos"},
      {"O salário é R$ 3.200."_cp, "O salário é três mil e duzentos reais"_cp},
      {"A obra custou R$ 4 milhões."_cp, "A obra custou quatro milhões de reais"_cp},
      {"Recebi R$ 2.000.000,00.", "Recebi dois milhões de reais"_cp},
      {"Ele doou US$ 2 mil.", "Ele doou dois mil dólares"_cp},
      {"O ingresso custa € 35."_cp, "O ingresso custa trinta e cinco euros"},
      {"Pagou R$1.234,5.", "Pagou mil duzentos e trinta e quatro reais e cinqüenta centavos"_cp},
      {"Custa 39,90 reais.", "Custa trinta e nove reais e noventa centavos"},
      {"Custa 1,50 real.", "Custa um real e cinqüenta centavos"_cp},
      // dates
      {"A consulta será em 09/08/2025."_cp,
       "A consulta será em nove de agosto de dois mil e vinte e cinco"_cp},
      {"O prazo acabou em 1/10/2021.", "O prazo acabou em primeiro de outubro de dois mil e vinte e um"},
      {"O contrato vence em 30-04-2026.", "O contrato vence em trinta de abril de dois mil e vinte e seis"},
      {"Ela volta no dia 25/12.", "Ela volta no dia vinte e cinco de dezembro"},
      {"Desde 03/2019.", "Desde março de dois mil e dezenove"_cp},
      {"Feriado em 1 de maio.", "Feriado em primeiro de maio"},
      // times
      {"O trem parte às 6h15."_cp, "O trem parte às seis horas e quinze minutos"_cp},
      {"A farmácia abre às 7h."_cp, "A farmácia abre às sete horas"_cp},
      {"A live começa às 20:30."_cp, "A live começa às vinte horas e trinta minutos"_cp},
      {"Cheguei à 1:01."_cp, "Cheguei à uma hora e um minuto"_cp},
      {"Saiu às 22h05min."_cp, "Saiu às vinte e duas horas e cinco minutos"_cp},
      // ordinals and Roman numerals
      {"Ela terminou em 4º lugar."_cp, "Ela terminou em quarto lugar"},
      {"Foi a 3ª tentativa."_cp, "Foi a terceira tentativa"},
      {"Subiu ao 12º andar."_cp, "Subiu ao décimo segundo andar"_cp},
      {"Dom Pedro I proclamou a independência."_cp, "Dom Pedro primeiro proclamou a independência"_cp},
      {"O papa Pio XII morreu.", "O papa Pio doze morreu"},
      {"Dona Maria I reinou.", "Dona Maria primeira reinou"},
      {"O prédio é do século XVIII."_cp, "O prédio é do século dezoito"_cp},
      {"Leia o capítulo IX."_cp, "Leia o capítulo nono"_cp},
      {"A II Guerra Mundial acabou.", "A segunda Guerra Mundial acabou"},
      // percentages and negative numbers
      {"A taxa subiu 0,25%.", "A taxa subiu zero vírgula vinte e cinco por cento"_cp},
      {"O desconto é de 30 %."_cp, "O desconto é de trinta por cento"_cp},
      {"Fez -10 graus em Moscou.", "Fez menos dez graus em Moscou"},
      {"O saldo ficou em -350.", "O saldo ficou em menos trezentos e cinqüenta"_cp},
      // units
      {"Ela pesa 58 kg.", "Ela pesa cinqüenta e oito quilos"_cp},
      {"O rio tem 6.400 km.", "O rio tem seis mil e quatrocentos quilômetros"_cp},
      {"Bebi 1 L de água."_cp, "Bebi um litro de água"_cp},
      {"Em 2 h chegamos.", "Em duas horas chegamos"},
      {"Hoje fez 31°C."_cp, "Hoje fez trinta e um graus Celsius"},
      {"Hoje fez 31ºC."_cp, "Hoje fez trinta e um graus Celsius"},
      {"O carro andava a 120 km/h.", "O carro andava a cento e vinte quilômetros por hora"_cp},
      {"Mede 1,5m.", "Mede um vírgula cinco metros"_cp},
      {"Tomei 2x ao dia.", "Tomei duas vezes ao dia"},
      // quantities agreeing with their noun
      {"Comprei 2 camisas e 3 sapatos.", "Comprei duas camisas e três sapatos"_cp},
      {"Vieram 22 pessoas.", "Vieram vinte e duas pessoas"},
      {"Restam 200 vagas.", "Restam duzentas vagas"},
      {"Foram 500 mil pessoas.", "Foram quinhentas mil pessoas"},
      {"Assisti 1 aula.", "Assisti uma aula"},
      {"Li 2 livros em 3 semanas.", "Li dois livros em três semanas"_cp},
      {"Em 2022 as vendas subiram.", "Em dois mil e vinte e dois as vendas subiram"},
      {"O capítulo 1 apresenta o tema."_cp, "O capítulo um apresenta o tema"_cp},
      {"Há 2 dias."_cp, "Há dois dias"_cp},
      // ranges
      {"Espere 2-3 dias.", "Espere dois a três dias"_cp},
      {"Faltam 2-3 semanas.", "Faltam duas a três semanas"_cp},
      {"O placar foi 1-0.", "O placar foi um a zero"},
      {"A guerra durou de 1939-1945.",
       "A guerra durou de mil novecentos e trinta e nove a mil novecentos e quarenta e cinco"},
      // codes
      {"O código é XZ900."_cp, "O código é xis zê nove zero zero"_cp},
      {"Use a senha B52.", "Use a senha bê cinco dois"_cp},
      {"O quarto mede 4x5.", "O quarto mede quatro por cinco"},
      {"Um arquivo MP3.", "Um arquivo ême pê três"_cp},
      {"A rede 4G caiu.", "A rede quatro gê caiu"_cp},
      {"A COVID-19 mudou tudo.", "A COVID dezenove mudou tudo"},
      {"O jogo terminou 2 x 1.", "O jogo terminou dois a um"},
      {"O CNPJ é 12.345.678/0001-90."_cp,
       "O cê êne pê jota é doze trezentos e quarenta e cinco seiscentos e setenta e oito barra zero zero "
       "zero um "
       "traço noventa"_cp},
      {"Meu CPF é 987.654.321-00."_cp,
       "Meu cê pê éfe é novecentos e oitenta e sete seiscentos e cinqüenta e quatro trezentos e vinte e um "
       "traço "
       "zero zero"_cp},
      {"O servidor é 192.168.0.1."_cp,
       "O servidor é cento e noventa e dois ponto cento e sessenta e oito ponto zero ponto um"_cp},
      // acronyms
      {"Procure a Receita com seu RG e CPF.", "Procure a Receita com seu érre gê e cê pê éfe"_cp},
      {"A ANVISA e o INSS abriram vagas.", "A ANVISA e o i êne ésse ésse abriram vagas"_cp},
      {"O STF julgou a ação."_cp, "O ésse tê éfe julgou a ação"_cp},
      {"Moro em MT.", "Moro em ême tê"_cp},
      {"Comprei 3 CDs e 2 DVDs.", "Comprei três cê dês e dois dê vê dês"_cp},
      {"As ONGs ajudaram.", "As ONGs ajudaram"},
      {"Os E.U.A. votaram.", "Os é u a votaram"_cp},
      {"ATENÇÃO: O PRAZO DE INSCRIÇÃO TERMINA HOJE"_cp, "ATENÇÃO O PRAZO DE INSCRIÇÃO TERMINA HOJE"_cp},
      // abbreviations, quotes and apostrophes
      {"Av. Brasil, nº 500."_cp, "avenida Brasil número quinhentos"_cp},
      {"Ver pág. 12 e cap. 4."_cp, "Ver página doze e capítulo quatro"_cp},
      {"O Dr. Paulo e a Profa. Lúcia."_cp, "O doutor Paulo e a professora Lúcia"_cp},
      {"Lápis, papel, caneta etc."_cp, "Lápis papel caneta etcétera"_cp},
      {"vc vem hj?", "você vem hoje"_cp},
      // chat shorthand, with or without a stop; a lone n only between words
      {"blz, vlw td! bjs", "beleza valeu tudo beijos"},
      {"tbm acho, vdd. flw", "também acho verdade falou"_cp},
      {"vem cmg? ctz! sdds, bom fds", "vem comigo certeza saudades bom fim de semana"},
      {"eu n sei", "eu não sei"_cp},
      {"a letra n.", "a letra êne"_cp},
      {"Obg pela ajuda", "obrigado pela ajuda"},
      {"qdo vc chega", "quando você chega"_cp},
      {"café c/ açúcar e s/ leite"_cp, "café com açúcar e sem leite"_cp},
      {"hmm, sei lá"_cp, "hum sei lá"_cp},
      {"OBG", "ó bê gê"_cp},
      // a title before a name
      {"D. Pedro II governou.", "dom Pedro segundo governou"},
      {"D. Maria chegou.", "dona Maria chegou"},
      {"Tome vitamina D. Depois descanse.", "Tome vitamina dê Depois descanse"_cp},
      // fractions, ISO dates, telephone numbers
      {"Use 1/2 xícara, 1/3 do leite e 3/4 da farinha."_cp,
       "Use meia xícara um terço do leite e três quartos da farinha"_cp},
      {"Falta 1/2 litro.", "Falta meio litro"},
      {"Cabem 2/3 ou 5/8.", "Cabem dois terços ou cinco sobre oito"_cp},
      {"Entrega em 2024-05-10.", "Entrega em dez de maio de dois mil e vinte e quatro"},
      {"Ligue 2222-3333.", "Ligue dois dois dois dois três três três três"_cp},
      {"Máxima de 30 °C."_cp, "Máxima de trinta graus Celsius"_cp},
      {"No ano 300 a.C. a cidade existia.", "No ano trezentos antes de Cristo a cidade existia"},
      {"Frutas, p.ex. maçã."_cp, "Frutas por exemplo maçã"_cp},
      {"Ele respondeu 'talvez'.", "Ele respondeu talvez"},
      {"Ela disse: “amanhã”."_cp, "Ela disse amanhã"_cp},
      {"Um copo d'água."_cp, "Um copo dágua"_cp},
      // thousands
      {"Aconteceu em 1822.", "Aconteceu em mil oitocentos e vinte e dois"},
      {"Havia 1101 livros.", "Havia mil cento e um livros"},
      {"Tinha 1.001 noites.", "Tinha mil e uma noites"},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.in), c.out) << c.in;
}

TEST(Abbreviations, FileFormatAndLimits) {
  // Four entries remain: comment and blank lines are dropped, blanks around the key and the
  // expansion are trimmed, and the second av is kept after the first.
  Abbreviations t =
      table_with("; comment\n\n  av = avenida  \nsem sinal de igual\nPÁG=página\nav=outra\n"_cp);
  ASSERT_EQ(t.entries.size(), 4u);
  // The lookup ignores case, so Av finds the key written av.
  EXPECT_EQ(find_abbreviation(t, "Av"), "avenida");        // the first equal key wins
  EXPECT_EQ(find_abbreviation(t, "pág"_cp), "página"_cp);  // accented letters are upper-cased too
  // A line without "=" is kept, with an empty key and the whole line as its expansion.
  EXPECT_EQ(t.entries[1].key, "");
  EXPECT_EQ(t.entries[1].expansion, "sem sinal de igual");
  // A word with no entry gives the empty string.
  EXPECT_EQ(find_abbreviation(t, "rua"), "");

  std::string many;
  // 2100 short lines plus LONG go past kCapacity. The table stops at kCapacity entries, and K2050,
  // the 2051st line, is not among them.
  for (int i = 0; i < 2100; ++i) many += "K" + std::to_string(i) + "=x\n";
  many += std::string("LONG=") + std::string(5000, 'y') + "\n";
  t = table_with(many);
  EXPECT_EQ(t.entries.size(), Abbreviations::kCapacity);
  EXPECT_EQ(find_abbreviation(t, "K2050"), "");

  // Without a final newline the last line is still read, and its expansion is cut to 999
  // characters.
  t = table_with(std::string("LONG=") + std::string(5000, 'y'));
  EXPECT_EQ(find_abbreviation(t, "long").size(), 999u);
  // A file that cannot be opened makes the load return false.
  EXPECT_FALSE(load_abbreviations(t, "/nonexistent/portug.abr"));
}

// Hostile input: long texts, binary bytes and huge numbers end without a
// crash and with output of a bounded size.
TEST(NormaliseText, HostileInput) {
  // One entry is enough for the abbreviation reader to run on every input.
  const Abbreviations abbr = table_with("SR=senhor\n");
  std::string binary;
  // 37 is odd, so i × 37 mod 256 goes through every byte value once in each 256 steps, control
  // bytes and high bytes included.
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>(i * 37 % 256);
  const std::string out = normalise_text(abbr, binary);
  EXPECT_LT(out.size(), binary.size() * 40);
  // Forty nines, far past the fifteen-digit numbers read as one value above.
  EXPECT_FALSE(normalise_text(abbr, std::string(40, '9')).empty());
  // Punctuation alone still gives some output.
  EXPECT_FALSE(normalise_text(abbr, "((((((!!??..,,;;))))))").empty());
  // A hundred thousand hyphens, the sign that turns "-5" into "menos cinco" and "sim - não" into a
  // pause.
  EXPECT_FALSE(normalise_text(abbr, std::string(100000, '-')).empty());
  // Money, dates, times and codes cut off at the end of the text.
  for (const char* cut : {"R$", "R$ ", "R$ 1.", "R$ 1,", "12/", "12/05/", "14h", "14:", "1.2.", "123.456-",
                          "AB12", "3x", "1º"_cp, "II", "R$ 99999999999999999999,99"})
    EXPECT_NO_THROW(normalise_text(abbr, cut)) << cut;
  // Pieces of money, dates, times, codes and words in every order, so the
  // readers meet each other's leftovers (the sanitizer build checks bounds).
  const char* pieces[] = {"12", "3",    "0",  "2024", ".",    ",",     "-",   "/",  ":",  "h",
                          "x",  "R$",   " ",  "º"_cp, "ª"_cp, "°C"_cp, "%",   "IV", "MT", "a.C.",
                          "de", "maio", "kg", "'",    "\"",   "CDs",   "mil", "min"};
  // A fixed seed makes the 20000 texts the same on every run, so a failure can be repeated.
  uint32_t seed = 1;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    // The classic ANSI C rand multiplier and increment, wrapping modulo 2^32; each text takes 1 to
    // 12 pieces.
    seed = seed * 1103515245u + 12345u;
    for (uint32_t k = 0, count = 1 + seed % 12; k < count; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat with short periods, so the piece is picked from
      // the bits above the lowest eight.
      text += pieces[(seed >> 8) % std::size(pieces)];
    }
    // The bound grows with the input: 400 output bytes for each input byte, plus 400 more.
    EXPECT_LT(normalise_text(abbr, text).size(), 400 * (text.size() + 1)) << text;
  }
}

}  // namespace
}  // namespace cantoria::brisa
