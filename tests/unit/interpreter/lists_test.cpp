// LISTA and the condition operator EM that searches a list.
#include "interpreter/lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "interpreter/scanner.h"
#include "interpreter_fixture.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The lists stay from one run to the next.
using ListCommands = testing::InterpreterTest;
using Lines = std::vector<std::string>;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;

// The three values are added in order, so index 0 is "Ana" and the quoted "2" reaches the third
// item, "ana". Deleting "JOÃO" removes the second item, which moves "ana" from index 2 to 1 and
// leaves two items.
TEST_F(ListCommands, CreateFillReadAndDelete) {
  ASSERT_TRUE(run({
      "lista [nomes] cria",
      "lista [nomes] adiciona \"Ana\"",
      "lista [nomes] adiciona \"João\" resto ignorado"_cp,
      "lista [nomes] adiciona \"ana\"",
      "lista [nomes] tamanho a",
      "lista [nomes] item 0 b",
      "lista [nomes] item \"2\" c",
      "lista [nomes]deleta \"JOÃO\""_cp,  // ignoring case, accents too; no blank needed
      "lista [nomes] item 1 d",
      "lista [nomes] tamanho e",
  }));
  // Three, because the add with trailing words after the value still succeeded.
  EXPECT_EQ(var('A'), "3");
  EXPECT_EQ(var('B'), "Ana");
  EXPECT_EQ(var('C'), "ana");
  EXPECT_EQ(var('D'), "ana");
  EXPECT_EQ(var('E'), "2");
  // The size is read from the stored table itself, not only through the script's tamanho.
  const auto* items = find_list(rt, "nomes");
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), 2u);
}

// The lines cover a negative index, an index equal to the size, a word as index, a missing value
// or list, an unknown subcommand, extra words after a complete command, and a name without
// brackets, unclosed or empty.
TEST_F(ListCommands, FailuresWithoutMessage) {
  ASSERT_TRUE(run({"lista [l] cria", "lista [l] adiciona \"x\""}));
  const char* failing[] = {
      "lista [l] item -1 x",     "lista [l] item 1 x",
      "lista [l] item \"um\" x", "lista [l] deleta \"y\"",
      "lista [falta] tamanho x", "lista [falta] adiciona \"x\"",
      "lista [falta] apaga",     "lista [l] ordena",
      "lista [l] cria agora",    "lista l cria",
      "lista [l cria",           "lista [] cria",
      "lista [l] apaga já"_cp,   "lista [l] deleta \"x\" lixo",
  };
  for (const char* line : failing) {
    // Cleared per line, so said() holds only what this one line produced.
    rt.transcript.lines.clear();
    EXPECT_FALSE(run({line})) << line;
    // This also holds when nothing is said at all; it only forbids a message that mentions
    // "lista".
    EXPECT_THAT(said(), Each(Not(HasSubstr("lista")))) << line;
  }
}

// "a", "A" and "a b" are three distinct lists, since only [a] got the item and the other two still
// report 0.
TEST_F(ListCommands, NamesAreExactAndTheTableHoldsTwenty) {
  ASSERT_TRUE(run({"lista [a] cria", "lista [A] cria", "lista [a b] cria", "lista [a] adiciona \"1\"",
                   "lista [A] tamanho x", "lista [a b] tamanho y"}));
  EXPECT_EQ(var('X'), "0");
  EXPECT_EQ(var('Y'), "0");
  EXPECT_FALSE(run({"lista [a] cria"}));
  EXPECT_EQ(said(), Lines{"A lista especificada já existe"_cp});
  rt.transcript.lines.clear();
  // Seventeen more lists (l4 to l20) join the three above, reaching the limit of 20, so the next
  // create must fail.
  for (int i = 4; i <= 20; ++i) ASSERT_TRUE(run({"lista [l" + std::to_string(i) + "] cria"})) << i;
  EXPECT_FALSE(run({"lista [demais] cria"}));
  EXPECT_EQ(said(), Lines{"Muitas listas no programa (máximo 20)"_cp});
  // A destroyed list frees its slot.
  EXPECT_TRUE(run({"lista [l7] apaga", "lista [agora cabe] cria"}));
  EXPECT_FALSE(find_list(rt, "l7"));
  EXPECT_TRUE(find_list(rt, "agora cabe"));
}

TEST_F(ListCommands, EmSearchesTheList) {
  ASSERT_TRUE(run({"lista [cores] cria", "lista [cores] adiciona \"azul\"",
                   "lista [cores] adiciona \"verde\"", "lista [vazia] cria"}));
  struct Case {
    const char* condition;
    bool holds;
  } cases[] = {
      {"\"verde\" em [cores]", true},
      {"\"roxo\" em [cores]", false},
      {"\"roxo\" EM [cores]", false},
      {"\"x\" em [vazia]", false},
  };
  for (const auto& c : cases) {
    // r is reset to 0 in every case, so a 1 left by an earlier case cannot make a false condition
    // look true.
    ASSERT_TRUE(run({"seja r 0", std::string("se ") + c.condition + " seja r 1"})) << c.condition;
    EXPECT_EQ(var('R'), c.holds ? "1" : "0") << c.condition;
  }
  // A condition over a missing list fails the run instead of being merely false.
  EXPECT_FALSE(run({"se \"x\" em [falta] seja r 1"}));
}

}  // namespace
}  // namespace cantoria
