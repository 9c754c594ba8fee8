// The prosody file, tokens and their classes, intonation patterns and the
// MBROLA lines with durations, pitch targets and diphone gaps.
#include "brisa/prosody.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/literal.h"

namespace cantoria::brisa {
namespace {

using Lines = std::vector<std::string>;

struct Loaded {
  ProsodyTables tables;
  std::vector<std::string> messages;
  bool ok = false;
};

Loaded load(std::string_view text) {
  Loaded l;
  l.ok = parse_prosody(l.tables, text, [&l](std::string_view m) { l.messages.emplace_back(m); });
  return l;
}

constexpr const char* kExample =
    "[DURAÇÃO]\nk=80\na=100\n\n[CHAVES]\nde=PR\n* comment\n[PROSÓDIA]\nHERTZ=230\n"
    "TABHERTZ=0,0,0,0,0,100,0,120,0,0\n"_cp;

DiphoneList all_diphones() {
  DiphoneList d;
  std::string text;
  for (const char* a : {"_", "k", "a", "z", "d", "e", "y", "r2", "m", "t", "s"})
    for (const char* b : {"_", "k", "a", "z", "d", "e", "y", "r2", "m", "t", "s"})
      text += std::string(a) + "-" + b + "\n";
  parse_diphones(d, text);
  return d;
}

TEST(MakePhoneLines, WorkedExample) {
  const Loaded l = load(kExample);
  ASSERT_TRUE(l.ok);
  PhoneLineState state;
  const Lines out = make_phone_lines(l.tables, all_diphones(), state, {";575|casa", "k", ">a", "z", "a", ""}, 1.0, 1.0);
  EXPECT_EQ(out, (Lines{";casa", "k 80 50 230", "a 145 80 276", "z 145", "a 145 50 230", ""}));
}

TEST(MakePhoneLines, StressMarksFactorsAndWordLength) {
  const Loaded l = load(kExample);
  PhoneLineState state;
  const DiphoneList d = all_diphones();
  // Speed factor 0.6: 100 ms becomes 60, a stressed 100 ms 87.
  EXPECT_EQ(make_phone_lines(l.tables, d, state, {";555|a", "a", ">a", ""}, 0.6, 1.0),
            (Lines{";a", "a 60 50 230", "a 87 40 230 100 230", ""}));
  // An unstressed word gets only its first target; "¨" ends the lengthening.
  EXPECT_EQ(make_phone_lines(l.tables, d, state, {";575|de", "d", "e", "", ";575|ka", ">a", "¨k"_cp, "a", ""},
                             1.0, 1.0),
            (Lines{";de", "d 100 50 230", "e 100", "", ";ka", "a 145 80 276", "k 80", "a 100 50 230", ""}));
  // A stressed last phone carries both the stressed and the final target
  // (the rise and fall of an oxytone); pitch factor 2.
  EXPECT_EQ(make_phone_lines(l.tables, d, state, {";575|ka", "k", ">a", ""}, 1.0, 2.0),
            (Lines{";ka", "k 80 50 460", "a 145 40 552 100 460", ""}));
  // A consonant after the stress still takes the final target.
  EXPECT_EQ(make_phone_lines(l.tables, d, state, {";575|kaz", "k", ">a", "z", ""}, 1.0, 1.0),
            (Lines{";kaz", "k 80 50 230", "a 145 80 276", "z 145 50 230", ""}));
  // Tokens of 9-12 letters lose 10 % before the stress, of 13 or more 20 %.
  EXPECT_EQ(make_phone_lines(l.tables, d, state, {";555|kkkkkkkkk", "k", ">a", ""}, 1.0, 1.0)[1], "k 72 50 230");
  EXPECT_EQ(make_phone_lines(l.tables, d, state, {";555|kkkkkkkkkkkkk", "k", ">a", ""}, 1.0, 1.0)[1],
            "k 64 50 230");
  // Pauses: a bare "_", a given length and a table entry.
  EXPECT_EQ(make_phone_lines(l.tables, d, state, {";555|", "_", "_ 40", "__", ""}, 1.0, 1.0),
            (Lines{";", "_ 100 50 230", "_ 40", "_ 100", ""}));
}

TEST(MakePhoneLines, DiphoneGaps) {
  const Loaded l = load(kExample);
  PhoneLineState state;
  DiphoneList d;
  parse_diphones(d, "_-k\nk-y\ny-t\n_-r2\na-r2\nr2-_\n_-t\n_-a\n");
  // k-t is missing but k-y exists: a short y bridges the gap.
  Lines out = make_phone_lines(l.tables, d, state, {";555|kt", "k", "t", ""}, 1.0, 1.0);
  EXPECT_EQ(out, (Lines{";kt", "k 80 50 230", "y 50", "t 100", ""}));
  // r2 before a missing pair pauses when the voice has r2-_.
  out = make_phone_lines(l.tables, d, state, {";555|ar", "a", "r2", "", ";555|t", "t", ""}, 1.0, 1.0);
  EXPECT_EQ(out, (Lines{";ar", "a 100 50 230", "r2 100", "", ";t", "_ 50", "t 100 50 230", ""}));
}

TEST(LoadProsody, MessagesForBadFiles) {
  const struct {
    const char* text;
    bool ok;
    const char* message;
  } cases[] = {
      {"[CHAVES]\n[PROSÓDIA]\n"_cp, false, "Duração dos difones errada ou ausente"_cp},
      {"[DURAÇÃO]\nsem igual\n[CHAVES]\n[PROSÓDIA]\n"_cp, false,
       "Configuração da prosódia: fonema errado: sem igual"_cp},
      {"[DURAÇÃO]\na=xx\n[CHAVES]\n[PROSÓDIA]\n"_cp, true,
       "Configuração da prosódia: fonema errado: a=xx"_cp},
      {"[DURAÇÃO]\n[PROSÓDIA]\n"_cp, false, "Prosódia: palavras chaves ausentes"_cp},
      {"[DURAÇÃO]\n[CHAVES]\nsem\n[PROSÓDIA]\n"_cp, false, "Configuração da prosódia: chave errada: sem"_cp},
      {"[DURAÇÃO]\n[CHAVES]\n"_cp, false, "Prosódia: especificações ausentes"_cp},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nregra ruim\n"_cp, false,
       "Configuração da prosódia: chave errada: REGRA RUIM"_cp},
      {"[PROSÓDIA]\n[CHAVES]\n[DURAÇÃO]\n"_cp, true, nullptr},
  };
  for (const auto& c : cases) {
    const Loaded l = load(c.text);
    EXPECT_EQ(l.ok, c.ok) << c.text;
    if (c.message) {
      ASSERT_EQ(l.messages.size(), 1u) << c.text;
      EXPECT_EQ(l.messages[0], c.message);
    } else {
      EXPECT_TRUE(l.messages.empty());
    }
  }
  const Loaded bad_number = load("[DURAÇÃO]\na=xx\n[CHAVES]\n[PROSÓDIA]\n"_cp);
  EXPECT_EQ(phone_duration(bad_number.tables, "a"), 100);

  ProsodyTables t;
  std::vector<std::string> shown;
  EXPECT_FALSE(load_prosody(t, "/nonexistent/portug.pro", [&](std::string_view m) { shown.emplace_back(m); }));
  EXPECT_EQ(shown, (std::vector<std::string>{"Configuração da prosódia não foi achada"_cp}));
}

TEST(LoadProsody, LimitsAndMalformedValues) {
  std::string text = "[DURAÇÃO]\n"_cp;
  for (int i = 0; i < 150; ++i) text += "p" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "[CHAVES]\n";
  for (int i = 0; i < 1200; ++i) text += "w" + std::to_string(i) + "=KK\n";
  text += "[PROSÓDIA]\nHERTZ=abc\nTABHERTZ=1,2,3\n"_cp;
  for (int i = 0; i < 400; ++i) text += "|XX|=555\n";
  text += "|XX|=5x5\n";
  const Loaded l = load(text);
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.tables.durations.size(), ProsodyTables::kMaxDurations);
  EXPECT_EQ(l.tables.keys.size(), ProsodyTables::kMaxKeys);
  EXPECT_EQ(l.tables.rules.size(), ProsodyTables::kMaxRules);
  EXPECT_EQ(l.tables.base_hz, 230);
  EXPECT_EQ(l.tables.pitch_table, (std::array<int, 10>{}));
  EXPECT_EQ(phone_duration(l.tables, "p9"), 9);  // the first of the entries whose name is cut to "p9"
  EXPECT_EQ(phone_duration(l.tables, "zz"), 100);
}

TEST(Tokens, ClassesAndSentenceMarks) {
  const Loaded l = load("[DURAÇÃO]\n[CHAVES]\nbom=AD\ntudo = pn\n[PROSÓDIA]\n"_cp);
  std::string joined;
  for (const Token& t : make_tokens(l.tables, "Bom dia. Tudo bem?  Ah... , - fim!"))
    joined += "[" + t.word_class + "]" + t.text + " ";
  EXPECT_EQ(joined,
            "[--] [AD]Bom [XX]dia [..]. [--] [PN]Tudo [XX]bem [??]? [--] [XX]Ah [.-]. [--] [,,], [--]- "
            "[XX]fim [!!]! [--] ");
}

TEST(Tokens, QuestionsOpenedByAQuestionWord) {
  const Loaded l = load("[DURAÇÃO]\n[CHAVES]\no=AR\nde=PR\ne=CJ\nque=CJ\nonde=QU\n[PROSÓDIA]\n"_cp);
  const struct {
    const char* text;
    const char* classes;  // of the words and the question mark
  } cases[] = {
      {"Onde fica?", "QU XX ?Q"},
      {"E de onde vem?", "CJ PR QU XX ?Q"},
      {"O que houve?", "AR QU XX ?Q"},        // "que" opening a question is a question word
      {"Por que nada?", "XX CJ XX ??"},       // "por" is no preposition in this table
      {"Voce sabe onde fica?", "XX XX QU XX ??"},  // a yes-no question with a question word inside
      {"Tudo bem? Onde?", "XX XX ?? QU ?Q"},   // each question is judged on its own
      {"Que bom. Vem?", "CJ XX .. XX ??"},     // the question starts after the full stop
  };
  for (const auto& c : cases) {
    std::string classes;
    for (const Token& t : make_tokens(l.tables, c.text))
      if (t.word_class != "--") classes += (classes.empty() ? "" : " ") + t.word_class;
    EXPECT_EQ(classes, c.classes) << c.text;
  }
}

TEST(AssignPatterns, RulesAndContinuation) {
  const Loaded l =
      load("[DURAÇÃO]\n[CHAVES]\nde=PR\n[PROSÓDIA]\n|XX|..=641\n--|XX|=675\n|PR|=?55\n|XX|=575\n"_cp);
  const std::vector<Token> tokens = make_tokens(l.tables, "casa de pedra.");
  EXPECT_EQ(assign_patterns(l.tables, tokens),
            (Lines{"555|", "675|casa", "555|de", "641|pedra", "555|.", "555|"}));
  const Loaded none = load("[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n"_cp);
  EXPECT_EQ(assign_patterns(none.tables, make_tokens(none.tables, "a b")), (Lines{"555|", "555|a", "555|b"}));
  const Loaded cont = load("[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX|=?58\n"_cp);
  EXPECT_EQ(assign_patterns(cont.tables, make_tokens(cont.tables, "a b")), (Lines{"555|", "558|a", "858|b"}));
  // The end of a text without a stop is a sentence end: the last word
  // sees "--" after it and falls like the last word of a statement.
  const Loaded end = load("[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX|..=620\n|XX|--=620\n|XX|=575\n"_cp);
  EXPECT_EQ(assign_patterns(end.tables, make_tokens(end.tables, "Bolo de cenoura")),
            (Lines{"555|", "575|Bolo", "575|de", "620|cenoura"}));
  EXPECT_EQ(assign_patterns(end.tables, make_tokens(end.tables, "Bolo de cenoura.")),
            (Lines{"555|", "575|Bolo", "575|de", "620|cenoura", "555|.", "555|"}));
}

TEST(AssignPatterns, Declination) {
  const Loaded l = load(
      "[DURAÇÃO]\n[CHAVES]\nde=PR\n[PROSÓDIA]\nDECLINAÇÃO=2,2\n|XX|..=620\n|PR|=?55\n|XX|=685\n"_cp);
  ASSERT_TRUE(l.ok);
  // Every two stressed words one level down, two levels at most, the
  // unstressed words with them; the sentence's last word keeps its rule's
  // levels; a new sentence starts again at the top.
  const std::vector<Token> tokens = make_tokens(l.tables, "a b de c d e f g. h i j.");
  EXPECT_EQ(assign_patterns(l.tables, tokens),
            (Lines{"555|", "685|a", "685|b", "544|de", "574|c", "574|d", "463|e", "463|f", "620|g", "555|.",
                   "555|", "685|h", "685|i", "620|j", "555|.", "555|"}));
  // A sentence synthesised in pieces declines as one: a piece that starts
  // inside it counts the stressed words before it.
  EXPECT_EQ(assign_patterns(l.tables, tokens, 4, 6, '5'), (Lines{"574|c", "574|d"}));

  const char* bad[] = {"DECLINAÇÃO=2"_cp, "DECLINAÇÃO=x,1"_cp, "DECLINAÇÃO=2,10"_cp};
  for (const char* line : bad) {
    const Loaded b = load(std::string("[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n"_cp) + line + "\n");
    EXPECT_TRUE(b.ok) << line;
    EXPECT_EQ(b.tables.declination_words, 0) << line;
    EXPECT_EQ(b.messages, (std::vector<std::string>{std::string("Configuração da prosódia: declinação errada: "_cp) + line}));
  }
}

TEST(Diphones, ListFormatAndCase) {
  DiphoneList d;
  parse_diphones(d, "! header\n; comment\n* star\n\n  A-b  \nr2 s2\nm2\n@\t_\nx--y\n");
  EXPECT_TRUE(has_diphone(d, "a", "B"));
  EXPECT_TRUE(has_diphone(d, "R2", "s2"));
  EXPECT_TRUE(has_diphone(d, "m2", ""));
  EXPECT_TRUE(has_diphone(d, "@", "_"));
  EXPECT_TRUE(has_diphone(d, "x", "y"));
  EXPECT_FALSE(has_diphone(d, "b", "a"));
}

}  // namespace
}  // namespace cantoria::brisa
