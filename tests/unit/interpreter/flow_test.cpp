// Control flow over whole scripts: labels, routines, blocks, loops and the
// pairing rules that follow from scanning for marker lines.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter_fixture.h"
#include "interpreter/interpreter_runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

using Flow = testing::InterpreterTest;
using Lines = std::vector<std::string>;

TEST_F(Flow, LabelsMatchUpperCasedFromColumnOne) {
  RunResult r = load_and_run({"desvia @Fim", "seja x 1", "@fim", "seja y 2"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(var('X'), "");
  EXPECT_EQ(var('Y'), "2");

  // A trailing blank makes another label; the first definition wins; an
  // indented label is never found.
  r = load_and_run({"desvia @dois", "@dois ", "seja x 1", "@dois", "seja y 3", "@dois", "seja z 4"});
  EXPECT_EQ(var('X'), "");
  EXPECT_EQ(var('Y'), "3");
  EXPECT_EQ(var('Z'), "4");

  r = load_and_run({"seja x 5", "desvia @recuado", "  @recuado"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 2);
}

TEST_F(Flow, JumpTargetForms) {
  RunResult r = load_and_run({"seja $destino \"Lá\""_cp, "desvia $destino", "seja x 1", "@LÁ"_cp, "seja y 1"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(var('X'), "");
  EXPECT_EQ(var('Y'), "1");

  for (const char* bad :
       {"desvia @dois nomes", "desvia \"x\" sobra", "desvia", "chama @a b", "desvia @ausente"}) {
    r = load_and_run({"seja x 1", bad, "@dois nomes", "@x", "@a b"});
    EXPECT_TRUE(r.failed) << bad;
    EXPECT_EQ(r.line, 2) << bad;
  }
}

TEST_F(Flow, RoutinesReturnAfterTheCall) {
  RunResult r = load_and_run({"chama @rotina", "seja y x", "termina", "@rotina", "seja x \"r\"", "retorna"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(var('Y'), "r");

  r = load_and_run({"retorna"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(said(), Lines{"Retorno sem chamada"});
  rt.transcript.lines.clear();

  r = load_and_run({"chama @r", "termina", "@r", "retorna já"_cp});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 4);
  EXPECT_EQ(said(), Lines{});
}

TEST_F(Flow, CallDepthIsTwenty) {
  // Each level counts itself in N and calls again until N reaches the limit.
  const auto deep = [&](const char* limit) {
    rt.transcript.lines.clear();
    variable(rt, 'N' - 'A') = "0";
    return load_and_run({"seja l " + std::string(limit), "chama @r", "termina", "@r", "seja n (n+1)",
                         "se n < l chama @r", "retorna"});
  };
  RunResult r = deep("20");
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(var('N'), "20");
  r = deep("21");
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 6);  // the one-line SE that holds the 21st CHAMA
  EXPECT_EQ(said(), Lines{"Muitas chamadas sem retorno"});
}

TEST_F(Flow, ConditionalBlocks) {
  struct Case {
    std::initializer_list<std::string> lines;
    Lines said;
  };
  const Case cases[] = {
      {{"se 1 = 1", "fala \"a\"", "senão"_cp, "fala \"b\"", "fim se", "fala \"c\""}, Lines{"a", "c"}},
      {{"se 1 = 2", "fala \"a\"", "SENAO", "fala \"b\"", "fim se", "fala \"c\""}, Lines{"b", "c"}},
      // A false block skips a nested block and continues after its own FIM SE.
      {{"se 1 = 2", "se 1 = 1", "fala \"a\"", "fim se", "fala \"b\"", "fim  SE", "fala \"c\""}, Lines{"c"}},
      // The nested SENÃO is no else part of the outer block.
      {{"se 1 = 2", "se 2 = 2", "fala \"a\"", "senão"_cp, "fala \"b\"", "fim se", "senão"_cp, "fala \"c\"",
        "fim se"},
       Lines{"c"}},
      // A one-line SE inside a false block is not nested.
      {{"se 1 = 2", "se 1 = 1 fala \"a\"", "fim se", "fala \"b\""}, Lines{"b"}},
      // "FIM SE" with a comment is no marker for the skip.
      {{"se 1 = 2", "fim se * fim", "fala \"a\"", "fim se", "fala \"b\""}, Lines{"b"}},
      // A block never closed ends the run normally.
      {{"se 1 = 2", "fala \"a\""}, Lines{}},
      // One-line form: runs the rest only when the condition holds.
      {{"se 1 = 1 fala \"a\"", "se 1 = 2 fala \"b\"", "se não 1 = 2 fala \"c\""_cp}, Lines{"a", "c"}},
  };
  for (const Case& c : cases) {
    rt.transcript.lines.clear();
    const RunResult r = load_and_run(c.lines);
    EXPECT_FALSE(r.failed) << *c.lines.begin();
    EXPECT_EQ(said(), c.said) << *c.lines.begin();
  }
}

TEST_F(Flow, NestedBlockWithListConditionKeepsItsPairing) {
  rt.lists.slots[0] = ListRecord{true, "Nomes", {"ana"}};
  const RunResult r = load_and_run(
      {"se 1 = 2", "se \"ana\" em [Nomes]", "fala \"a\"", "fim se", "fala \"b\"", "fim se", "fala \"c\""});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(said(), Lines{"c"});
}

TEST_F(Flow, OneLineConditionFailuresAndStops) {
  RunResult r = load_and_run({"seja x 1", "se 1 = 1 fim se"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 2);

  r = load_and_run({"se 1 = 1 termina", "seja x 2"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(var('X'), "1");

  r = load_and_run({"se 1 ! 1", "seja x 3"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 1);

  r = load_and_run({"se 1 = 1 seja x (1/0)"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 1);
  EXPECT_EQ(said(), Lines{"Divisão por zero"_cp});
}

TEST_F(Flow, WhileLoops) {
  RunResult r =
      load_and_run({"seja i 0", "enquanto i < 3", "seja i (i+1)", "fala i", "fim enquanto", "fala \"fim\""});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(said(), (Lines{"1", "2", "3", "fim"}));

  rt.transcript.lines.clear();
  r = load_and_run({"enquanto 1 = 2 resto ignorado", "fala \"dentro\""});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(said(), Lines{});

  r = load_and_run({"seja x 1", "fim enquanto"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 2);

  r = load_and_run({"enquanto"});
  EXPECT_TRUE(r.failed);
}

TEST_F(Flow, CountedLoops) {
  rt.transcript.lines.clear();
  RunResult r = load_and_run({"repete r 3", "fala r", "fim repete", "fala \"fim\""});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(said(), (Lines{"1", "2", "3", "fim"}));
  EXPECT_EQ(var('R'), "4");

  rt.transcript.lines.clear();
  r = load_and_run({"repete r 0", "fala r", "fim repete", "fala \"fim\""});
  EXPECT_EQ(said(), Lines{"fim"});
  EXPECT_EQ(var('R'), "1");

  // The limit is read again at every step, so the body may change it.
  rt.transcript.lines.clear();
  r = load_and_run({"seja $lim 5", "repete $i $lim", "seja $lim 2", "fala $i", "fim repete"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(said(), (Lines{"1", "2"}));

  // A ENQUANTO inside REPETE nests; the loops of different kinds pair by kind.
  rt.transcript.lines.clear();
  r = load_and_run(
      {"repete r 2", "seja j 0", "enquanto j < 2", "seja j (j+1)", "fala r j", "fim enquanto", "fim repete"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(said(), (Lines{"11", "12", "21", "22"}));

  for (std::initializer_list<std::string> bad : {std::initializer_list<std::string>{"repete r \"x\""},
                                                 {"repete r"},
                                                 {"repete 1 2"},
                                                 {"repete r 2", "seja r \"x\"", "fim repete"},
                                                 {"fim repete"},
                                                 {"fim"}}) {
    r = load_and_run(bad);
    EXPECT_TRUE(r.failed) << *bad.begin();
  }
}

TEST_F(Flow, CounterAtTheTopOfTheRangeEndsTheLoop) {
  const RunResult r = load_and_run({"seja r 2147483647", "fim repete", "repete r 2147483647", "fim repete"});
  // FIM REPETE on line 2 has no head above it.
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.line, 2);
  const RunResult r2 = load_and_run({"repete r 2147483647", "seja r 2147483647", "fim repete", "seja x 1"});
  EXPECT_FALSE(r2.failed);
  EXPECT_EQ(var('R'), "2147483648");
  EXPECT_EQ(var('X'), "1");
}

TEST_F(Flow, TerminaAndOtherFimArguments) {
  RunResult r = load_and_run({"fim qualquer", "fim se", "termina agora", "seja x 1"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(var('X'), "");
  EXPECT_FALSE(rt.interp.quiet_end_flag);
  r = load_and_run({"termina mudo"});
  EXPECT_TRUE(rt.interp.quiet_end_flag);
}

}  // namespace
}  // namespace cantoria
