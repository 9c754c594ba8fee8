// The text half of the diphone voice: normalisation, words, exceptions,
// stress marks, rule contexts and the shipped rule file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "speech/translator_rules.h"
#include "text/literal.h"

namespace cantoria::translator {
namespace {

using namespace std::string_literals;

// Builds a rule set and drops the load report, for tests that only look at how rules apply.
RuleSet rules_from(std::string_view text) {
  RuleSet rules;
  parse_rules(text, rules);
  return rules;
}

// Reads a source-tree file whole; binary mode keeps CR LF line ends. A file that cannot be opened
// gives an empty string.
std::string read_source_file(const std::string& relative) {
  std::ifstream f(std::string(CANTORIA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each accented vowel becomes the plain vowel followed by its mark (' ^ ` ~), ç becomes ss and ñ
// becomes nh, and the diaeresis is dropped. A tab, or a character with no entry, becomes a NUL
// between two blanks, so it stands as a word of its own.
TEST(TranslatorNormalise, AccentsMarksAndUnknownCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"água"_cp, "a'gua"},
      {"AÇÃO"_cp, "Assa~O"},  // replacements are lower case; other letters keep theirs
      {"você"_cp, "voce^"},
      {"pôr à"_cp, "po^r a`"},
      {"lingüiça"_cp, "linguissa"},
      {"ñ Ø × 173"_cp, "nh 0 x 173"},
      {"d'água"_cp, "da'gua"},
      {"D'Ávila"_cp, "Da'vila"},
      {"it's", "it's"},                // the apostrophe elides only after d
      {"wagner yara", "uagner iara"},  // w and y next to a letter are vowels
      {"w y", "w y"},                  // alone they stay (and are spelled)
      {"a\tb", "a \0 b"s},
      {"a\xA9z", "a \0 z"s},  // a character without an entry
      {"\x80", "ss"},         // the old code page's cedilla
      {"\x98", "y-"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_text(c.in), c.out) << c.in;
}

// take_word skips blanks, returns the next word and moves pos past it. Letters stay together with
// their marks, vowels are counted (a'gua has 3), and a punctuation sign is a word by itself. It
// returns false once the text is used up.
TEST(TranslatorWords, LettersMarksVowelsAndAccent) {
  const std::string text = normalise_text("  Água  pcb, x"_cp);
  size_t pos = 0;
  Word w;
  ASSERT_TRUE(take_word(text, pos, w));
  EXPECT_EQ(w.text, "a'gua");
  EXPECT_EQ(w.vowels, 3);
  EXPECT_TRUE(w.accented);
  ASSERT_TRUE(take_word(text, pos, w));
  EXPECT_EQ(w.text, "pcb");
  EXPECT_EQ(w.vowels, 0);
  ASSERT_TRUE(take_word(text, pos, w));
  EXPECT_EQ(w.text, ",");
  ASSERT_TRUE(take_word(text, pos, w));
  EXPECT_EQ(w.text, "x");
  EXPECT_FALSE(take_word(text, pos, w));

  // A diaeresis does not count as an accent; a mark that opens no word is
  // a word of its own.
  pos = 0;
  const std::string marks = "lingu\"ica ^a";
  ASSERT_TRUE(take_word(marks, pos, w));
  EXPECT_FALSE(w.accented);
  ASSERT_TRUE(take_word(marks, pos, w));
  EXPECT_EQ(w.text, "^");
}

// mark_stress writes the stressed vowel in upper case, in place. casa, cantores, homem and falam
// take the next-to-last vowel. amor, papel, jardim, tupi, bombom and lapis take the last. A word
// with no vowel is left as it is.
TEST(TranslatorStress, PortugueseStressRules) {
  struct Case {
    const char* word;
    const char* marked;
  } cases[] = {
      {"casa", "cAsa"},       {"cantores", "cantOres"}, {"amor", "amOr"},     {"papel", "papEl"},
      {"sol", "sOl"},         {"jardim", "jardIm"},     {"tupi", "tupI"},     {"homem", "hOmem"},
      {"bombom", "bombOm"},   {"falam", "fAlam"},       {"oi", "Oi"},         {"baixo", "bAixo"},
      {"saudade", "saudAde"}, {"rainha", "raInha"},     {"saindo", "saIndo"}, {"seguia", "seguIa"},
      {"guia", "guIa"},       {"lapis", "lapIs"},       {"mar", "mar"},       {"pcb", "pcb"},
  };
  for (const auto& c : cases) {
    std::string w = c.word;
    size_t pos = 0;
    Word taken;
    ASSERT_TRUE(take_word(w, pos, taken));
    mark_stress(w, taken.vowels, taken.accented);
    EXPECT_EQ(w, c.marked) << c.word;
  }
  // An accented word keeps its written accent and gets no capital.
  std::string accented = "a'gua";
  mark_stress(accented, 3, true);
  EXPECT_EQ(accented, "a'gua");
}

// Text after "|" and a trailing CR are dropped, and bem keeps its first value. A final run of s
// and m is stripped for the lookup and then put back. So casass looks up casa and gives kazass,
// while bens looks up ben, finds nothing and comes back unchanged.
TEST(TranslatorExceptions, FinalSAndMAreStrippedAndPutBack) {
  RuleSet rules;
  const LoadReport report = parse_exceptions(
      "casa=kaza|o plural vem das regras\r\n"
      "bem=bein\n"
      "sem sinal de igual\n"
      "=sem chave\n" +
          std::string(300, 'x') +
          "=longa demais\n"
          "bem=segunda definicao\n",
      rules);
  EXPECT_EQ(report.accepted, 3);
  EXPECT_EQ(report.skipped, 3);
  struct Case {
    const char* word;
    const char* result;
  } cases[] = {
      {"casa", "kaza"}, {"casas", "kazas"},   {"casam", "kazam"}, {"casass", "kazass"}, {"bem", "bein"},
      {"bens", "bens"}, {"massas", "massas"}, {"s", "s"},         {"mms", "mms"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_exceptions(rules, c.word), c.result) << c.word;
}

TEST(TranslatorExceptions, ReadingStopsAtTheLimit) {
  std::string text;
  // The keys all have the same length, so their text order matches their number order. The ten
  // lines past the limit must be left out.
  for (size_t i = 0; i < kMaxExceptions + 10; ++i) text += "k" + std::to_string(100000 + i) + "=v\n";
  RuleSet rules;
  parse_exceptions(text, rules);
  EXPECT_EQ(rules.exceptions.size(), kMaxExceptions);
  EXPECT_TRUE(std::is_sorted(rules.exceptions.begin(), rules.exceptions.end(),
                             [](const Exception& a, const Exception& b) { return a.key < b.key; }));
}

// Without comments (the reduced build) a ";" line is read as a rule: one
// with a match part counts, the others are skipped as bad lines.
TEST(TranslatorRuleFile, EveryLineIsARuleWithoutComments) {
  // Without comments, "; comentario" has no match part and is skipped. ";(A)=a|" becomes a rule
  // for A with ";" as its left context.
  const char* text = "; comentario\n;(A)=a|\n(B)=b|\n";
  RuleSet with, without;
  const LoadReport commented = parse_rules(text, with);
  const LoadReport plain = parse_rules(text, without, kReducedBuild.rule_file_comments);
  EXPECT_EQ(commented.accepted, 1);
  EXPECT_EQ(commented.skipped, 0);
  EXPECT_EQ(plain.accepted, 2);
  EXPECT_EQ(plain.skipped, 1);
  ASSERT_EQ(without.lists['A' - kFirstRuleChar].size(), 1u);
  EXPECT_EQ(without.lists['A' - kFirstRuleChar][0].left, ";");
}

// Each part is cut to fit: left, match and right to five characters, and output to eleven. The
// skipped lines have no parentheses, an empty match, a lower-case match, or a character outside
// the lists. The blank line and the comment are not counted at all.
TEST(TranslatorRuleFile, PartsCommentsAndBadLines) {
  RuleSet rules;
  const LoadReport report = parse_rules(
      "; comentario\n"
      "\n"
      "LEFTXX(ABCDEFG)RIGHTXX=123456789012345|comentario\r\n"
      "(B)=sem fecho\n"
      "sem parenteses\n"
      "()=vazio|\n"
      "(a)=minuscula|\n"
      "(~)=fora da lista|\n"
      "(C\n",
      rules);
  EXPECT_EQ(report.accepted, 3);
  EXPECT_EQ(report.skipped, 4);
  const Rule& a = rules.lists['A' - kFirstRuleChar].at(0);
  EXPECT_EQ(a.left, "LEFTX");
  EXPECT_EQ(a.match, "ABCDE");
  EXPECT_EQ(a.right, "RIGHT");
  EXPECT_EQ(a.output, "12345678901");
  const Rule& b = rules.lists['B' - kFirstRuleChar].at(0);
  EXPECT_EQ(b.output, "sem fecho");
  const Rule& c = rules.lists['C' - kFirstRuleChar].at(0);
  EXPECT_EQ(c.match, "C");
  EXPECT_EQ(c.right, "");
  EXPECT_EQ(c.output, "");
}

TEST(TranslatorRuleFile, RulesOfOneLetterNeedNotStandTogether) {
  // Rules are listed by the first letter of their match and checked against their right context,
  // so "ax" reaches the third rule. A letter with no rule comes out as " /_" and then the letter.
  const RuleSet rules = rules_from("(A)Y=1|\n(B)=2|\n(A)X=3|\n");
  EXPECT_EQ(rewrite_word(rules, "b"), "[2]");
  EXPECT_EQ(rewrite_word(rules, "ax"), "[3/ /_X]");
  EXPECT_EQ(rewrite_word(rules, "ay"), "[1/ /_Y]");
}

// Whether the rule for "b" applies inside each word.
TEST(TranslatorRules, ContextSymbols) {
  struct Case {
    const char* rule;
    const char* applies;
    const char* fails;
  } cases[] = {
      {"#(B)=1|", "ab aeb a'b", "cb b"},  {"%(B)=1|", "ba b", "ab"},
      {"](B)=1|", "ab ob a~b", "eb b"},   {"_(B)=1|", "b eb e'b", "cb"},
      {"%_(B)=1|", "b ab", "cab"},        {"|(B)=1|", "nb rb sb", "tb b"},
      {"(B)#=1|", "ba bae", "bc b"},      {"(B)#C=1|", "baec bac", "bc bae"},
      {"(B)%=1|", "b ab", "ba"},          {"(B)&=1|", "bl bm bn br bz", "bt b"},
      {"(B)*=1|", "bt bs", "br bl ba b"}, {"(B)*T=1|", "bt", "bs"},
      {"(B)+=1|", "be bi be'", "ba b"},   {"(B)+A=1|", "bea be'a", "bxa be"},
      {"(B)[=1|", "b bt", "bh ba"},       {"(B)\\=1|", "b bs ba", ""},
      {"(B)\\A=1|", "bsa ba", "bta"},     {"X(B)Y=1|", "xby", "xb by"},
  };
  // Each rule is loaded alone. Every word in applies must produce a '1' and no word in fails may;
  // for example, # before the match accepts ab, aeb and a'b, but not cb or a b at the start.
  for (const auto& c : cases) {
    const RuleSet rules = rules_from(c.rule);
    std::istringstream yes(c.applies), no(c.fails);
    std::string word;
    while (yes >> word)
      EXPECT_NE(rewrite_word(rules, word).find('1'), std::string::npos) << c.rule << " " << word;
    while (no >> word)
      EXPECT_EQ(rewrite_word(rules, word).find('1'), std::string::npos) << c.rule << " " << word;
  }
}

TEST(TranslatorRules, GroupsAdvanceByTheMatchAndCarryTheStress) {
  const RuleSet rules = rules_from("(CH)=x|\n(A)=a |\n(U)=ou|\n");
  EXPECT_EQ(rewrite_word(rules, "chA"), "[x/A ]");
  EXPECT_EQ(rewrite_word(rules, "chU"), "[x/Ou]");  // the first vowel of the output takes the mark
  EXPECT_EQ(rewrite_word(rules, "dA"), "[ /_D/A ]");
}

TEST(TranslatorTranslate, WordsSpelledStressedAndLookedUp) {
  // Exceptions are tried before the rules: Casas is looked up as casa plus s. kaza then goes
  // through the rules, and the s, which has no rule, is spelled out. A word with no vowels is
  // spelled letter by letter, each letter in its own brackets.
  RuleSet rules = rules_from("(O)=o|\n(I)=i|\n(A)=a|\n(K)=k|\n(Z)=z|\n");
  parse_exceptions("casa=kaza\n", rules);
  struct Case {
    std::string in, out;
  } cases[] = {
      {"pcb", "[ /_p][ /_c][ /_b]"},       {"oi", "[O/i]"}, {"Casas", "[k/A/z/a/ /_S]"},
      {"água"_cp, "[a/ /_'/ /_G/ /_U/a]"},  // accented: no stress mark of the rules
      {"a, b", "[a][ /_,][ /_b]"},         {"   ", ""},     {"x\x01", "[ /_x][ /_\0]"s},
  };
  for (const auto& c : cases) EXPECT_EQ(translate(rules, c.in), c.out) << c.in;
}

// The shipped rules write one syllable per unit: a blank closes each one,
// so the voice finds whole syllables in its inventory.
TEST(TranslatorShippedRules, PortugueseWords) {
  // The shipped files must load with more than 100 rules and no skipped line in either file.
  RuleSet rules;
  const LoadReport rule_report = parse_rules(read_source_file("data/voice/regras.rgr"), rules);
  const LoadReport exception_report = parse_exceptions(read_source_file("data/voice/portug.exc"), rules);
  EXPECT_GT(rule_report.accepted, 100);
  EXPECT_EQ(rule_report.skipped, 0);
  EXPECT_EQ(exception_report.skipped, 0);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"casa", "[k/A /z/a ]"},
      {"casas", "[k/A /z/a /s]"},
      {"não"_cp, "[n/a~w ]"},
      {"carro", "[k/A /rr/u ]"},
      {"palavra", "[p/a /l/A /v/r/a ]"},
      {"quando", "[kw/A~ /d/u ]"},
      {"guerra", "[g/E /rr/a ]"},
      {"homem", "[/O /m/e~y ]"},
      {"rainha", "[rr/a /I /nh/a ]"},
      {"pai", "[p/A/y ]"},
      {"céu"_cp, "[s/E`/w ]"},
      {"você"_cp, "[v/o /s/E ]"},
      {"exame", "[e /z/A /m/i ]"},
      {"táxi"_cp, "[t/A /k /s/i ]"},
      {"bom dia", "[b/o~ ][d/I /a ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(translate(rules, c.in), c.out) << c.in;
}

}  // namespace
}  // namespace cantoria::translator
