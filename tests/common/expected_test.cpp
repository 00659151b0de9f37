// TRY as the areas use it, nested too: a TRY inside a lambda within another TRY's operand.
#include "common/expected.hpp"

#include <gtest/gtest.h>

#include <string>

// A nested TRY that reused its outer one's name would shadow it: refused here, not just warned.
#pragma GCC diagnostic error "-Wshadow"

namespace velno {
namespace {

// One alias: a comma outside parentheses would split the macro's argument.
using Result = std::expected<int, std::string>;

Result step(bool succeeds, int value, const char* failure) {
  if (!succeeds) return std::unexpected(std::string(failure));
  return value;
}

// The outer step's operand runs the inner step in a lambda of its own, as a statement runs
// inside a transaction.
Result nested(bool inner_succeeds, bool outer_succeeds) {
  const int total = TRY([&]() -> Result {
    const int inner = TRY(step(inner_succeeds, 2, "inner"));
    return TRY(step(outer_succeeds, inner * 10, "outer")) + 1;
  }());
  TRY(step(true, 0, "unused"));
  return total;
}

TEST(Try, NestedUsesPassValuesAndErrorsThrough) {
  struct Case {
    bool inner_succeeds;
    bool outer_succeeds;
    Result answer;
  };
  const Case cases[] = {
      {true, true, 21},
      {false, true, std::unexpected(std::string("inner"))},
      {true, false, std::unexpected(std::string("outer"))},
      {false, false, std::unexpected(std::string("inner"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nested(c.inner_succeeds, c.outer_succeeds), c.answer) << c.inner_succeeds << c.outer_succeeds;
  }
}

}  // namespace
}  // namespace velno
