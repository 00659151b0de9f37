// `set_edit_guard` through the dispatcher and the guard's poisoned state.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge_test_support.hpp"

namespace velno::test {
namespace {

// Exercises the exit guard both through set_edit_guard and directly through exit_guard().lock(),
// whose result is empty once the guard is poisoned. A call replaces only dirty and busy and keeps
// prompt_open; an input with a missing or an extra key is refused and leaves the flags as they
// were. An access dropped while an exception unwinds poisons the guard, after which lock() has no
// value and set_edit_guard answers the guard-unavailable error.
TEST(ExitGuard, SetEditGuardReplacesTheTwoFlagsAndKeepsThePrompt) {
  BridgeHarness bridge;
  bridge.exit_guard().lock()->flags().prompt_open = true;
  EXPECT_EQ(bridge.call("set_edit_guard", R"({"input":{"busy":false,"dirty":true}})"), "ok:null");
  {
    auto access = bridge.exit_guard().lock();
    EXPECT_TRUE(access->flags().dirty);
    EXPECT_FALSE(access->flags().busy);
    EXPECT_TRUE(access->flags().prompt_open);
  }
  // Refused inputs leave the flags as they were.
  EXPECT_NE(bridge.call("set_edit_guard", R"({"input":{"dirty":false}})"), "ok:null");
  EXPECT_NE(bridge.call("set_edit_guard", R"({"input":{"dirty":false,"busy":true,"more":1}})"), "ok:null");
  EXPECT_TRUE(bridge.exit_guard().lock()->flags().dirty);
}

TEST(ExitGuard, AHolderLeftByAnExceptionPoisonsTheGuard) {
  BridgeHarness bridge;
  try {
    auto access = bridge.exit_guard().lock();
    throw std::runtime_error("fault while holding the guard");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(bridge.exit_guard().lock().has_value());
  EXPECT_EQ(bridge.call("set_edit_guard", R"({"input":[false,false]})"), "err:Proteção de saída indisponível.");
}

}  // namespace
}  // namespace velno::test
