// The stressed vowel and its quality in everyday words, read with the
// synthesiser's own rule and exception files: where the stress falls (the
// number of vowels before it) and which vowel sounds there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisa/letter_to_sound.h"
#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::brisa {
namespace {

// Path stem shared by every test here: ".nrl" is appended for the rule file and ".exc" for the
// exception file, under the source tree named by CANTORIA_SOURCE_DIR.
const std::string kData = std::string(CANTORIA_SOURCE_DIR) + "/data/brisa/portug";

// The whole line must equal one of these phones, so lines such as "anx", "m2" or "r2" are not
// counted as vowels even though they begin with one.
bool is_vowel_phone(std::string_view p) {
  for (std::string_view v : {"a", "e", "i", "o", "u", "ee", "oo", "@", "an", "en", "in", "on", "un"})
    if (p == v) return true;
  return false;
}

// Result of stressed_vowel. The -1 and the empty phone remain when no transcribed line starts with
// '>', so an unstressed word fails both checks instead of looking like stress on the first vowel.
struct Stressed {
  // Number of vowel phones transcribed before the stressed one; 0 means the first vowel carries
  // the stress.
  int vowels_before = -1;
  // The stressed phone with its leading '>' removed.
  std::string phone;
};

// Transcribes one word as the single input line "555|word" and walks the phone lines in order. It
// counts the vowel phones it passes and stops at the first line marked with '>'. For the case
// {"amor", 1, "o"}, the line "a" must be counted once before ">o" ends the walk with vowels_before
// 1 and phone "o".
Stressed stressed_vowel(const RuleSet& rules, const ExceptionList& exceptions, const std::string& word) {
  Stressed s;
  int vowels = 0;
  // Each line is taken by value because the leading byte may be erased below.
  for (std::string line : transcribe(rules, exceptions, {"555|" + word})) {
    // Empty lines and lines starting with ';' or '_' are not phones, so they never count and can
    // never be the stressed line.
    if (line.empty() || line[0] == ';' || line[0] == '_') continue;
    // Only the first '>' line is used; anything after it is ignored.
    if (line[0] == '>') {
      s.vowels_before = vowels;
      s.phone = line.substr(1);
      break;
    }
    // byte_of reads the first char as an unsigned byte value, so the comparison does not depend on
    // whether char is signed. A leading byte of value 168 is dropped so that the phone after it is
    // still matched as a vowel.
    if (text::byte_of(line[0]) == 168) line.erase(0, 1);
    // Consonants and any other phone not in is_vowel_phone leave the count unchanged.
    if (is_vowel_phone(line)) ++vowels;
  }
  // Returned unchanged, with -1 and an empty phone, when the output held no stressed line.
  return s;
}

// Checks both where the stress falls and which vowel quality is chosen, over a broad table of
// ordinary words, accented words and loanwords.
TEST(WordStress, EverydayWordsAreStressedRight) {
  RuleSet rules;
  ExceptionList exceptions;
  // ASSERT rather than EXPECT: without the data files every case below would fail, so the test
  // stops here.
  ASSERT_TRUE(load_rules(rules, kData + ".nrl"));
  ASSERT_TRUE(load_exceptions(exceptions, kData + ".exc"));
  // Each case gives the word, the count of vowel phones before the stress and the expected
  // stressed phone. Words written with _cp are turned into Windows-1252 bytes before
  // transcription.
  const struct {
    const char* word;
    int vowels_before;
    const char* phone;
  } cases[] = {
      {"casa", 0, "a"},         {"casas", 0, "a"},       {"amor", 1, "o"},         {"café"_cp, 1, "ee"},
      {"jovem", 0, "oo"},       {"falam", 0, "a"},       {"rapaz", 1, "a"},        {"aqui", 1, "i"},
      {"guerra", 0, "ee"},      {"quase", 0, "a"},       {"rua", 0, "u"},          {"papai", 1, "a"},
      {"maio", 0, "a"},         {"meio", 0, "e"},        {"praia", 0, "a"},        {"ideia", 1, "ee"},
      {"cheio", 0, "e"},        {"correio", 1, "e"},     {"passeio", 1, "e"},      {"papagaio", 2, "a"},
      {"feio", 0, "e"},         {"saia", 0, "a"},        {"reais", 1, "a"},        {"incluindo", 2, "in"},
      {"construindo", 2, "in"}, {"concluindo", 2, "in"}, {"pãozinho"_cp, 1, "i"},  {"mãozinha"_cp, 1, "i"},
      {"órfão"_cp, 0, "oo"},    {"sótão"_cp, 0, "oo"},   {"bênção"_cp, 0, "en"},   {"Cristóvão"_cp, 1, "oo"},
      {"rainha", 1, "i"},       {"moinho", 1, "i"},      {"bainha", 1, "i"},       {"ainda", 1, "in"},
      {"ele", 0, "e"},          {"eles", 0, "e"},        {"este", 0, "e"},         {"esse", 0, "e"},
      {"aquele", 1, "e"},       {"pelo", 0, "e"},        {"pela", 0, "e"},         {"quatorze", 1, "o"},
      {"catorze", 1, "o"},      {"bolsa", 0, "o"},       {"esposa", 1, "o"},       {"seco", 0, "e"},
      {"governo", 1, "e"},      {"modelo", 1, "e"},      {"selo", 0, "e"},         {"verde", 0, "e"},
      {"pode", 0, "oo"},        {"podem", 0, "oo"},      {"posso", 0, "oo"},       {"quer", 0, "ee"},
      {"começa"_cp, 1, "ee"},   {"hora", 0, "oo"},       {"agora", 1, "oo"},       {"embora", 1, "oo"},
      {"nova", 0, "oo"},        {"ovos", 0, "oo"},       {"olhos", 0, "oo"},       {"cores", 0, "o"},
      {"obra", 0, "oo"},        {"pobre", 0, "oo"},      {"copo", 0, "oo"},        {"moeda", 1, "ee"},
      {"velho", 0, "ee"},       {"velha", 0, "ee"},      {"senhora", 1, "oo"},     {"moro", 0, "oo"},
      {"mora", 0, "oo"},        {"pesa", 0, "ee"},       {"ceia", 0, "e"},         {"teia", 0, "e"},
      {"tempo", 0, "en"},       {"mundo", 0, "un"},      {"cidade", 1, "a"},       {"trabalho", 1, "a"},
      {"dinheiro", 1, "e"},     {"família"_cp, 1, "i"},  {"criança"_cp, 1, "an"},  {"mulher", 1, "ee"},
      {"filho", 0, "i"},        {"coisa", 0, "o"},       {"vida", 0, "i"},         {"dia", 0, "i"},
      {"noite", 0, "o"},        {"semana", 1, "an"},      {"escola", 1, "oo"},      {"janela", 1, "ee"},
      {"porta", 0, "oo"},       {"livro", 0, "i"},       {"carro", 0, "a"},        {"rápido"_cp, 0, "a"},
      {"médico"_cp, 0, "ee"},   {"música"_cp, 0, "u"},   {"número"_cp, 0, "u"},    {"público"_cp, 0, "u"},
      {"lâmpada"_cp, 0, "an"},  {"árvore"_cp, 0, "a"},   {"pássaro"_cp, 0, "a"},   {"telefone", 2, "on"},
      {"computador", 3, "o"},   {"professor", 2, "o"},   {"professora", 2, "o"},   {"trabalhadora", 3, "o"},
      {"escritora", 2, "o"},    {"amanhã"_cp, 2, "an"},  {"irmão"_cp, 1, "@"},     {"irmãos"_cp, 1, "@"},
      {"mãe"_cp, 0, "@"},       {"pão"_cp, 0, "@"},      {"nação"_cp, 1, "@"},     {"corações"_cp, 2, "on"},
      {"lições"_cp, 1, "on"},   {"jardim", 1, "in"},     {"ninguém"_cp, 1, "en"},  {"também"_cp, 1, "en"},
      {"alguém"_cp, 1, "en"},   {"armazém"_cp, 2, "en"}, {"bebê"_cp, 1, "e"},      {"avô"_cp, 1, "o"},
      {"avó"_cp, 1, "oo"},      {"você"_cp, 1, "e"},     {"país"_cp, 1, "i"},      {"saúde"_cp, 1, "u"},
      {"juiz", 1, "i"},         {"raiz", 1, "i"},        {"baú"_cp, 1, "u"},       {"dois", 0, "o"},
      {"depois", 1, "o"},       {"azul", 1, "u"},        {"papel", 1, "ee"},       {"hotel", 1, "ee"},
      {"farol", 1, "oo"},       {"lençol"_cp, 1, "oo"},  {"animal", 2, "a"},       {"fácil"_cp, 0, "a"},
      {"difícil"_cp, 1, "i"},   {"útil"_cp, 0, "u"},     {"possível"_cp, 1, "i"},  {"cantar", 1, "a"},
      {"comer", 1, "e"},        {"partir", 1, "i"},      {"falou", 1, "o"},        {"comeu", 1, "e"},
      {"partiu", 1, "i"},       {"cantando", 1, "an"},   {"fazendo", 1, "en"},     {"saindo", 1, "in"},
      {"táxi"_cp, 0, "a"},      {"lápis"_cp, 0, "a"},    {"vírus"_cp, 0, "i"},     {"caráter"_cp, 1, "a"},
      {"açúcar"_cp, 1, "u"},    {"fortemente", 2, "en"}, {"rapidamente", 3, "en"}, {"janelinha", 2, "i"},
      {"cafezinho", 2, "i"},    {"pedrinha", 1, "i"},    {"OK", 1, "e"},           {"site", 0, "a"},
      {"software", 0, "oo"},    {"download", 1, "o"},    {"shopping", 0, "oo"},    {"WhatsApp", 3, "a"},
      {"Google", 0, "u"},       {"YouTube", 1, "u"},     {"login", 1, "in"},       {"Uber", 0, "u"},
      {"delivery", 1, "i"},     {"app", 0, "ee"},        {"Potter", 0, "oo"},      {"todo", 0, "o"},
      {"boca", 0, "o"},         {"hoje", 0, "o"},        {"sobre", 0, "o"},        {"chega", 0, "e"},
      {"sorvete", 1, "e"},      {"dele", 0, "e"},        {"flor", 0, "o"},        {"foto", 0, "oo"},
      {"meta", 0, "ee"},        {"completo", 1, "ee"},   {"controle", 1, "o"},     {"porque", 1, "e"},
      {"muito", 0, "un"},       {"pequeno", 1, "en"},     {"famosos", 1, "oo"}};
  // Checked at compile time, so trimming the table below 150 words breaks the build instead of
  // quietly weakening the test.
  static_assert(std::size(cases) >= 150);
  // Both fields are checked for every word, and a failure names the word, so one bad case does not
  // hide the others.
  for (const auto& c : cases) {
    const Stressed s = stressed_vowel(rules, exceptions, c.word);
    EXPECT_EQ(s.vowels_before, c.vowels_before) << c.word;
    EXPECT_EQ(s.phone, c.phone) << c.word;
  }
}

// Whole words of the classes the rules generalise over, so a rule that
// fixes one word of a class and breaks its neighbours shows here.
TEST(WordStress, VowelsFollowWordClasses) {
  // The same files are loaded as in the test above. Each case here compares the whole phone string
  // rather than just the stressed vowel.
  RuleSet rules;
  ExceptionList exceptions;
  ASSERT_TRUE(load_rules(rules, kData + ".nrl"));
  ASSERT_TRUE(load_exceptions(exceptions, kData + ".exc"));
  // phones lists every output phone separated by single spaces, with '>' before the stressed one,
  // exactly as the lines are joined below.
  const struct {
    const char* word;
    const char* phones;
  } cases[] = {
      // adverbs keep the vowel of an adjective stressed before its last two syllables
      {"eticamente", "ee t i k a m >en t y"},
      {"logicamente", "l oo j i k a m >en t y"},
      {"notoriamente", "n o t oo r i a m >en t y"},
      {"seriamente", "s ee r i a m >en t y"},
      {"instantaneamente", "in s2 t an t an n e a m >en t y"},
      {"friamente", "f r i a m >en t y"},
      // the e before -mente of an adjective in -e, and words that only look like adverbs
      {"tristemente", "t r i s2 t i m >en t y"},
      {"docemente", "d o s i m >en t y"},
      {"clemente", "k l e m >en t y"},
      {"sementes", "s e m >en t y s2"},
      // learned prefixes keep their open vowel; older words with the same letters do not
      {"eletrodoméstico"_cp, "e l ee t r o d o m >ee s2 t i k w"},
      {"retroprojetor", "rr ee t r o p r o j e t >o r2"},
      {"fotossíntese"_cp, "f oo t o s >in t e z y"},
      {"sociopolítico"_cp, "s oo s i o p o l >i t i k w"},
      {"termoelétrica"_cp, "t ee r2 m o e l >ee t r i k a"},
      {"teleconferência"_cp, "t ee l e k on f e r >en s i a"},
      {"osteoporose", "oo s2 t i o p o r >oo z y"},
      {"poliamida", "p oo l i a m >i d a"},
      {"telefone", "t e l e f >on n y"},
      {"telescópio"_cp, "t e l e s2 k >oo p i w"},
      {"polímero"_cp, "p o l >i m e r w"},
      // verbs in -ecer and -eber; the strong past and its subjunctives
      {"merece", "m e r >ee s y"},
      {"recebe", "rr e s >ee b y"},
      {"obedecem", "o b e d >ee s en"},
      {"souberem", "s o w b >ee r en"},
      {"estivermos", "e s2 t i v >ee r2 m w s2"},
      // x after i (but fix-), gu before i, -ing and oo of loanwords
      {"lixo", "l >i x w"},
      {"sufixo", "s u f >i k s w"},
      {"capixaba", "k a p i x >a b a"},
      {"taxista", "t a k s >i s2 t a"},
      {"arguir", "a r2 g w >i r2"},
      {"albergue", "a w b >ee r2 g y"},
      {"setting", "s e t >in"},
      {"bookmark", "b u k m >a r2 k y"},
      // open and closed e and o by ending
      {"melhores", "m e lh >oo r y s2"},
      {"senhores", "s e nh >o r y s2"},
      {"amorfo", "a m >oo r2 f w"},
      {"complexo", "k on p l >ee k s w"},
      {"anexo", "a n >ee k s w"},
      {"tese", "t >ee z y"},
      {"soltos", "s >o w t w s2"},
      {"colheres", "k o lh >ee r y s2"},
      {"projeto", "p r o j >ee t w"},
      {"decreto", "d e k r >ee t w"},
      {"preto", "p r >e t w"},
      {"inquieta", "in k i >ee t a"},
      // e before a vowel
      {"reencher", "rr e en x >e r2"},
      {"penteada", "p en t i >a d a"},
      {"lampejado", "l an p e j >a d w"},
      {"rastreamento", "rr a s2 t r i a m >en t w"},
      {"teatro", "t i >a t r w"},
      {"toalheiro", "t u a lh >e y r w"},
      // compound elements keep their own open vowel
      {"ferroelétrica"_cp, "f ee rr o e l >ee t r i k a"},
      {"megafone", "m ee g a f >on n y"},
      {"piezômetro"_cp, "p i ee z >on m e t r w"},
      {"website", "u ee b s >i t y"},
      {"camioneta", "k a m i o n >ee t a"},
      // the stressed e by the consonants after it
      {"pedra", "p >ee d r a"},
      {"febre", "f >ee b r y"},
      {"regra", "rr >ee g r a"},
      {"leva", "l >ee v a"},
      {"escrevem", "e s2 k r >ee v en"},
      {"cresce", "k r >ee s y"},
      {"pede", "p >ee d y"},
      {"parede", "p a r >e d y"},
      {"berço"_cp, "b >e r2 s w"},
      // the stressed o by the consonants after it; -osos opens, sobrinho does not
      {"nobre", "n >oo b r y"},
      {"sobrinho", "s o b r >i nh w"},
      {"prova", "p r >oo v a"},
      {"loja", "l >oo j a"},
      {"tropa", "t r >oo p a"},
      {"voz", "v >oo s2"},
      {"foge", "f >oo j y"},
      {"poste", "p >oo s2 t y"},
      {"bosque", "b >oo s2 k y"},
      {"mole", "m >oo l y"},
      {"esnobe", "e s2 n >oo b y"},
      {"broche", "b r >oo x y"},
      {"jogue", "j >oo g y"},
      {"notem", "n >oo t en"},
      {"senhorinha", "s e nh oo r >i nh a"},
      {"workshop", "u o r2 k x >o p y"},
      // u and x by their neighbours
      {"cozinha", "k o z >i nh a"},
      {"muita", "m >un y t a"},
      {"paguei", "p a g >e y"},
      {"desaguei", "d e z a g w >e y"},
      {"frequente", "f r e k w >en t y"},
      {"auxiliares", "a w s i l i >a r y s2"},
      {"próximo"_cp, "p r >oo s i m w"},
      {"México"_cp, "m >ee x i k w"},
      {"mexido", "m e x >i d w"},
      {"reexaminar", "rr e e z a m i n >a r2"},
      // an s that begins a word before a consonant takes an i
      {"slide", "i s2 l >i d y"},
      {"status", "i s2 t a t >u s2"},
  };
  // Unlike stressed_vowel, this call passes false as the last argument to transcribe, so the
  // expected strings are the output of that call.
  for (const auto& c : cases) {
    std::string got;
    for (const std::string& line : transcribe(rules, exceptions, {std::string("555|") + c.word}, false)) {
      // The same lines are skipped as in stressed_vowel. The '>' is kept, so the stress position
      // is part of the comparison.
      if (line.empty() || line[0] == ';' || line[0] == '_') continue;
      // The separator goes only between phones, so lines "a", "m" and ">oo" give "a m >oo", with
      // no leading space.
      got += (got.empty() ? "" : " ") + line;
    }
    // On failure, the full got string and the word are printed.
    EXPECT_EQ(got, c.phones) << c.word;
  }
}

// A stressed a, e or o before m, n or nh and a vowel is nasal, with or
// without a circumflex; a written acute keeps the vowel oral, and a nasal
// consonant that closes no syllable before a vowel (amnésia) changes nothing.
TEST(WordStress, StressedVowelsBeforeANasalConsonantAreNasal) {
  // Only the stressed phone is checked here, not its position. The cases include contrasts:
  // "Artémis" must stay oral "e" and "amnésia" "ee", while "tema" becomes "en".
  RuleSet rules;
  ExceptionList exceptions;
  ASSERT_TRUE(load_rules(rules, kData + ".nrl"));
  ASSERT_TRUE(load_exceptions(exceptions, kData + ".exc"));
  // Each case gives a word and the phone expected on its stressed line.
  const struct {
    const char* word;
    const char* phone;
  } cases[] = {
      {"cama", "an"},   {"semana", "an"}, {"ano", "an"},      {"banho", "@"},       {"câmara"_cp, "an"},
      {"tema", "en"},   {"pena", "en"},   {"tenho", "en"},    {"tênis"_cp, "en"},   {"problema", "en"},
      {"fome", "on"},   {"nome", "on"},   {"sonho", "on"},    {"cômodo"_cp, "on"},  {"homem", "on"},
      {"Antônio"_cp, "on"}, {"dono", "on"}, {"Artémis"_cp, "e"}, {"harmónica"_cp, "o"}, {"amnésia"_cp, "ee"},
      {"casa", "a"},    {"mesa", "e"},    {"uma", "u"},
  };
  // The vowels_before count is ignored. A word with no stressed line fails, because its phone
  // stays empty.
  for (const auto& c : cases) {
    const Stressed s = stressed_vowel(rules, exceptions, c.word);
    EXPECT_EQ(s.phone, c.phone) << c.word;
  }
}

// Ordinary words that short exception entries used to capture through the
// stem lookup, and everyday words whose stressed vowel the entries or rules
// had the wrong way round.
TEST(WordStress, ExceptionsLeaveOrdinaryWordsAlone) {
  // Pairs such as "meta"/"metam" and "sobre"/"sobrem" sit side by side, so an exception entry that
  // matches a stem and catches its inflected forms shows up as a wrong vowel.
  RuleSet rules;
  ExceptionList exceptions;
  ASSERT_TRUE(load_rules(rules, kData + ".nrl"));
  ASSERT_TRUE(load_exceptions(exceptions, kData + ".exc"));
  const struct {
    const char* word;
    const char* phone;
  } cases[] = {
      {"fim", "in"},      {"foram", "o"},     {"fora", "oo"},       {"moram", "oo"},    {"choram", "oo"},
      {"demoram", "oo"},  {"teve", "e"},      {"esteve", "e"},      {"manteve", "e"},   {"deve", "ee"},
      {"neve", "ee"},     {"devo", "e"},      {"zebra", "e"},       {"zebras", "e"},    {"quebra", "ee"},
      {"protocolo", "oo"}, {"flor", "o"},     {"flores", "o"},      {"cores", "o"},     {"for", "o"},
      {"forem", "o"},     {"controle", "o"},  {"controlem", "oo"},  {"sobre", "o"},     {"sobrem", "oo"},
      {"meta", "ee"},     {"metam", "e"},     {"interesse", "e"},   {"interessem", "ee"},
  };
  // As in the test above, only the stressed phone is compared.
  for (const auto& c : cases) {
    const Stressed s = stressed_vowel(rules, exceptions, c.word);
    EXPECT_EQ(s.phone, c.phone) << c.word;
  }
}

// Doubled consonants of loanwords are one sound: no vowel between them.
TEST(WordStress, DoubledConsonantsAreReadOnce) {
  // No exception list is loaded, so any collapsing of doubled letters here must come from the
  // rules alone.
  RuleSet rules;
  ExceptionList none;
  ASSERT_TRUE(load_rules(rules, kData + ".nrl"));
  // The words are written in capitals, so the rules have to handle upper-case input as well.
  for (const char* word :
       {"HAPPY", "POTTER", "JAZZ", "BUGGY", "MOZZARELLA", "TWITTER", "DOBBY", "SHOPPING"}) {
    // The same transcribe call as in the whole-string test, with false as the last argument.
    const std::vector<std::string> lines = transcribe(rules, none, {std::string("555|") + word}, false);
    for (size_t i = 2; i < lines.size(); ++i) {
      // An empty line in either slot skips only that pair. The next pair is still compared.
      if (lines[i].empty() || lines[i - 1].empty()) continue;
      std::string_view a = lines[i - 1], b = lines[i];
      // The '>' is removed from both sides, so a phone repeated once unstressed and once stressed,
      // such as "t" then ">t", still counts as the same phone twice.
      if (a[0] == '>') a.remove_prefix(1);
      if (b[0] == '>') b.remove_prefix(1);
      // Comment lines and '_' lines are not skipped in this loop. Two identical lines of any kind
      // in a row therefore fail the test.
      EXPECT_NE(a, b) << word << ": the same phone twice";
    }
  }
}

}  // namespace
}  // namespace cantoria::brisa
