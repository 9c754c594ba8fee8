// The stress finder, the rule matcher with its context symbols, the
// exception list and the transcription driver with its liaison pass.
#include "brisa/letter_to_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/literal.h"

namespace cantoria::brisa {
namespace {

using Lines = std::vector<std::string>;

RuleSet rules_from(std::string_view text) {
  RuleSet r;
  parse_rules(r, text);
  return r;
}

Lines phones(const RuleSet& r, std::string_view word, int stress = 0) {
  Lines out;
  transcribe_word(r, word, stress, out);
  return out;
}

TEST(FindStressedVowel, Positions) {
  const struct {
    const char* word;
    int position;
  } cases[] = {{"casa", 2},
               {"casas", 2},
               {"amor", 3},
               {"café"_cp, 4},
               {"jovem", 2},
               {"falam", 2},
               {"bom", 2},
               {"rapaz", 4},
               {"aqui", 4},
               {"guerra", 3},
               {"quase", 3},
               {"rua", 2},
               {"fui", 2},
               {"papai", 4},
               {"CASA", 2},
               {"lâmpada"_cp, 2},
               {"órfão"_cp, 1},
               {"pnz", 0},
               {"", 0},
               {"qual", 3},
               {"sair", 3},
               {"caiu", 3},
               {"tatu", 4},
               {"item", 1},
               // vowel + i + vowel, a final diphthong after a vowel, nasal hiatus,
               // and a tilde that is not in the last syllable
               {"maio", 2},
               {"ideia", 3},
               {"reais", 3},
               {"incluindo", 6},
               {"rainha", 3},
               {"ainda", 2},
               {"pãozinho"_cp, 5},
               {"sótão"_cp, 2},
               {"mãe"_cp, 2},
               {"irmãos"_cp, 4}};
  for (const auto& c : cases) EXPECT_EQ(find_stressed_vowel(c.word), c.position) << c.word;
}

// An adverb in -mente keeps the stressed vowel of its adjective, also when
// the adjective lost its written accent there (lógica, contínua, notória).
TEST(FindSecondaryStress, AdverbsAndDiminutives) {
  const struct {
    const char* word;
    int secondary;
  } cases[] = {
      {"LOGICAMENTE", 2},      // lógica
      {"CONTINUAMENTE", 5},    // contínua
      {"AMBIGUAMENTE", 4},     // ambígua: the u of gu is not the vowel
      {"NOTORIAMENTE", 4},     // notória
      {"SOBRIAMENTE", 2},      // sóbria
      {"ESPONTANEAMENTE", 7},  // espontânea
      {"FRIAMENTE", 3},        // fria: the r is not a syllable of its own
      {"SADIAMENTE", 4},       // sadia: stressed on the i
      {"HEROICAMENTE", 4},     // heroica: stressed on the diphthong, not before it
      {"LENTAMENTE", 2},      {"FORTEMENTE", 2}, {"JANELINHA", 4}, {"MENTE", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_secondary_stress(c.word, find_stressed_vowel(c.word)), c.secondary) << c.word;
}

TEST(IsFunctionWord, ShortWordsAndTheList) {
  for (const char* w : {"A", "DE", "POR", "DAS", "DOS", "COM", "NÃO"_cp, "SIM"})
    EXPECT_TRUE(is_function_word(w)) << w;
  for (const char* w : {"CASA", "PARA", "NAO", "TÁ"_cp, "JÁ"_cp, "É"_cp, "PÔ"_cp, "SÓ"_cp})
    EXPECT_FALSE(is_function_word(w)) << w;
  EXPECT_TRUE(is_function_word("À"_cp));
}

// Each case is one rule set, one word and the phones it must give.
TEST(TranscribeWord, ContextSymbols) {
  const struct {
    const char* rules;
    const char* word;
    Lines expected;
  } cases[] = {
      {"%(R)=rr\n(R)=r\n(A)=a\n", "RARA", {"rr", "a", "r", "a", ""}},
      {"(S)%=s2\n(S)=s\n(A)=a\n", "SAS", {"s", "a", "s2", ""}},
      {"#(S)#=z\n(S)=s\n(A)=a\n(I)=i\n", "ASI", {"a", "z", "i", ""}},
      {"](L)=w\n(L)=l\n(A)=a\n(E)=e\n", "ALEL", {"a", "w", "e", "l", ""}},
      {"_(R)=rr\n(R)=r\n(A)=a\n(N)=n\n", "RANR", {"rr", "a", "n", "r", ""}},
      {"|(R)=rr\n(R)=r\n(N)=n\n(A)=a\n", "NRAR", {"n", "rr", "a", "r", ""}},
      {"(C)+=s\n(C)=k\n(E)=e\n(A)=a\n", "CECA", {"s", "e", "k", "a", ""}},
      {"(N)&=n2\n(N)=n\n(A)=a\n(L)=l\n", "ANLAN", {"a", "n2", "l", "a", "n", ""}},
      // "*" looks at a following consonant other than L and R without consuming it.
      {"(S)*=s2\n(S)=s\n(T)=t\n(L)=l\n(A)=a\n", "ASTASLAS", {"a", "s2", "t", "a", "s", "l", "a", "s", ""}},
      // "[" is a following consonant other than H, or the end.
      {"(L)[=w\n(L)=l\n(H)=\n(A)=a\n(T)=t\n", "ALTALHAL", {"a", "w", "t", "a", "l", "a", "w", ""}},
      // "\" takes an optional S.
      {"(O)\\%=w\n(O)=o\n(S)=s\n(L)=l\n", "LOS", {"l", "w", "s", ""}},
      {"(O)\\%=w\n(O)=o\n(S)=s\n(L)=l\n", "LO", {"l", "w", ""}},
      {"(O)\\%=w\n(O)=o\n(S)=s\n(L)=l\n", "LOL", {"l", "o", "l", ""}},
      // Multi-phone outputs and a letter without a rule (skipped).
      {"(ÃO)=@&w\n(M)=m\n"_cp, "MÃOX"_cp, {"m", "@", "w", ""}},
      // The first rule that fits wins, in file order.
      {"(A)=x\n(A)=a\n", "A", {"x", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(phones(rules_from(c.rules), c.word), c.expected) << c.rules << c.word;
}

TEST(TranscribeWord, StressMark) {
  const RuleSet r = rules_from("(H)=\n(A)=a\n(C)=k\n(S)=s\n'(E)=ee\n<(E)=e\n>(E)=y\n");
  // The empty output of H hands the mark on to the next output.
  EXPECT_EQ(phones(r, "HA", 1), (Lines{">a", ""}));
  EXPECT_EQ(phones(r, "CASA", 2), (Lines{"k", ">a", "s", "a", ""}));
  EXPECT_EQ(phones(r, "CASA", 0), (Lines{"k", "a", "s", "a", ""}));
  // The stress symbols of the left context see where the match starts.
  EXPECT_EQ(phones(r, "ESESE", 3), (Lines{"e", "s", ">ee", "s", "y", ""}));
}

TEST(ParseRules, FieldsWidthsAndRefusedLines) {
  const RuleSet r = rules_from(
      "; comment\n"
      "\n"
      "ABCDEFG(HIJKLMN)OPQRSTU=0123456789abcdefghijklmnop|comment\r\n"
      "no brackets=x\n"
      "()=empty match\n"
      "(X=no close\n"
      "(Y)no equals\n");
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(r.skipped, 4u);
  const Rule& rule = r.chains['H'].at(0);
  EXPECT_EQ(rule.left, "ABCDE");
  EXPECT_EQ(rule.match, "HIJKL");
  EXPECT_EQ(rule.right, "OPQRS");
  EXPECT_EQ(rule.output, "0123456789abcdefghij");
  // Only the first 11 output characters are used.
  EXPECT_EQ(phones(rules_from("(Q)=0123456789abcdef\n"), "Q"), (Lines{"0123456789a", ""}));
}

TEST(Exceptions, LookupWithPluralAndVerbEndings) {
  ExceptionList list;
  parse_exceptions(list, "casa=kaza\n\nzebra=zêbra|comment\nsem igual\n"_cp);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(apply_exception(list, "CASA"), "KAZA");
  EXPECT_EQ(apply_exception(list, "CASAS"), "KAZAS");
  EXPECT_EQ(apply_exception(list, "ZEBRAM"), "ZÊBRAM"_cp);
  EXPECT_EQ(apply_exception(list, "ZEBRASMS"), "ZÊBRASMS"_cp);
  EXPECT_EQ(apply_exception(list, "CASO"), "CASO");
  EXPECT_EQ(apply_exception(list, "SEM IGUAL|"), "");  // a line without "=" maps to nothing
  EXPECT_EQ(apply_exception(list, ""), "");

  std::string many;
  for (int i = 0; i < 16000; ++i) many += "W" + std::to_string(i) + "=x\n";
  parse_exceptions(list, many);
  EXPECT_EQ(list.entries.size(), ExceptionList::kCapacity);
}

TEST(Transcribe, DriverCommentsPausesAndFunctionWords) {
  const RuleSet r = rules_from("(D)=d\n(E)=e\n(C)=k\n(A)=a\n(S)=s\n");
  ExceptionList none;
  const Lines out = transcribe(r, none, {"555|", "575|casa", "555|de", "555|,", "585|."});
  const Lines expected = {";555|",   "__", "",  ";575|casa", "k",      ">a", "s",      "a",  "",
                          ";555|de", "d",  "e", "",          ";555|,", "_,", ";585|.", "_.", "__"};
  EXPECT_EQ(out, expected);
}

TEST(Transcribe, ExceptionsGoThroughTheRules) {
  const RuleSet r = rules_from("(K)=k\n(A)=a\n(Z)=z\n(S)=s\n");
  ExceptionList list;
  parse_exceptions(list, "CASA=KAZA\n");
  const Lines out = transcribe(r, list, {"555|casas"});
  EXPECT_EQ(out, (Lines{";555|casas", "k", ">a", "z", "a", "s", "", "__"}));
}

TEST(Liaison, FinalRAndSBeforeAVowel) {
  Lines lines = {";555|", "__",          "",        ";555|mar", "m", ">a",       "r2",      "",   ";555|azul",
                 "a",     "z",           ">u",      "w",        "",  ";555|mas", "m",       ">a", "s2",
                 "",      ";555|não"_cp, "n",       ">@",       "w", "",         ";555|os", "w",  "s2",
                 "",      ";555|olhos",  ">¨oo"_cp, "lh",       "w", "s2",       "",        "__"};
  apply_liaison(lines);
  EXPECT_EQ(lines[6], "r");    // mar azul
  EXPECT_EQ(lines[17], "s2");  // mas não: a consonant follows
  EXPECT_EQ(lines[26], "z");   // os olhos: the stress marks are looked through
  EXPECT_EQ(lines[32], "s2");  // the last word has no word after it
}

// The reduced build looks through "¨" only: a next word that begins with a
// stressed vowel (">") leaves the final r2 or s2 alone.
TEST(Liaison, ReducedBuildStopsAtTheStressMark) {
  const Lines words = {";555|", "__",       "",      ";555|mar", "m", ">a",       "r2", "",   ";555|alto",
                       ">a",    "w",        "t",     "u",        "",  ";555|mas", "m",  ">a", "s2",
                       "",      ";555|uma", "¨u"_cp, "m",        "a", "",         "__"};
  Lines full = words, reduced = words;
  apply_liaison(full);
  apply_liaison(reduced, kReducedBuild.liaison_skips_stress);
  EXPECT_EQ(full[6], "r");
  EXPECT_EQ(reduced[6], "r2");
  EXPECT_EQ(full[17], "z");
  EXPECT_EQ(reduced[17], "z");  // "¨" is looked through in both
}

}  // namespace
}  // namespace cantoria::brisa
