// When the window reloads a page whose process ended, and when it gives up.
#include <gtest/gtest.h>

#include <vector>

#include "app/page_recovery.hpp"

namespace velno::app {
namespace {

using std::chrono::seconds;

// Each case replays a sequence of loaded and lost events on a new PageRecovery and checks the
// action returned for every loss.
TEST(PageRecovery, ReloadsUnlessThePageDiesAgainAtOnce) {
  enum class Event { loaded, lost };
  struct Step {
    Event event;
    // Only losses carry a time: page_loaded takes none, so loaded steps leave at and expected
    // unset.
    seconds at{};  // of a loss, from the first step
    PageLossAction expected{};
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  constexpr auto reload = PageLossAction::reload;
  constexpr auto give_up = PageLossAction::give_up;
  // In the last-reload case, the loss at 100 s reloads, so the settle time cannot exceed 100 s.
  // The loss at 110 s, only 10 s after that reload, gives up.
  const Case cases[] = {
      {"a first loss reloads, however early", {{Event::lost, seconds(0), reload}}},
      {"a first loss reloads after a long working day",
       {{Event::loaded}, {Event::lost, seconds(36'000), reload}}},
      {"a loss once the reloaded page loaded and settled reloads again",
       {{Event::lost, seconds(0), reload}, {Event::loaded}, {Event::lost, kPageSettleTime, reload}}},
      {"a loss just within the settle time gives up, loaded or not",
       {{Event::lost, seconds(0), reload}, {Event::loaded}, {Event::lost, kPageSettleTime - seconds(1), give_up}}},
      {"a loss before the reloaded page finished loading gives up, however late",
       {{Event::lost, seconds(0), reload}, {Event::lost, seconds(600), give_up}}},
      {"the settle time counts from the last reload, not the first",
       {{Event::lost, seconds(0), reload},
        {Event::loaded},
        {Event::lost, seconds(100), reload},
        {Event::loaded},
        {Event::lost, seconds(110), give_up}}},
      {"once given up every later loss gives up",
       {{Event::lost, seconds(0), reload},
        {Event::lost, seconds(1), give_up},
        {Event::loaded},
        {Event::lost, seconds(3600), give_up}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecovery recovery;
    // Every case measures its losses from the same fixed point, a million seconds past the clock's
    // epoch, so the outcome does not depend on the real time.
    const auto start = PageRecovery::Clock::time_point{} + seconds(1'000'000);
    for (const auto& step : c.steps) {
      if (step.event == Event::loaded) {
        recovery.page_loaded();
      } else {
        EXPECT_EQ(recovery.page_lost(start + step.at), step.expected) << "loss at " << step.at.count() << " s";
      }
    }
  }
}

}  // namespace
}  // namespace velno::app
