// What main does when the program has ended, however it ended.
#include <gtest/gtest.h>

#include <string>

#include "../test_runtime.h"
#include "runtime/runtime.h"

namespace cantoria {
namespace {

TEST(ProgramEnd, ExitHooksRunLastAddedFirstAndGiveTheStatus) {
  auto rt = testing::make_test_runtime("{Close}");
  std::string order;
  rt->exit_hooks.emplace_back([&] { order += "1"; });
  rt->exit_hooks.emplace_back([&] { order += "2"; });
  rt->exit_status = 1;
  console_read_key(*rt);  // the window closes: the program ends by state
  EXPECT_TRUE(rt->quitting);
  EXPECT_EQ(finish_program(*rt), 1);
  EXPECT_EQ(order, "21");
  EXPECT_TRUE(rt->exit_hooks.empty());
}

}  // namespace
}  // namespace cantoria
