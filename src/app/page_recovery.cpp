// What the window does when its page's process ends (see page_recovery.hpp).
#include "app/page_recovery.hpp"

namespace velno::app {

PageLossAction PageRecovery::page_lost(Clock::time_point now) {
  const bool at_once = reloaded_at_ && (!loaded_since_reload_ || now - *reloaded_at_ < kPageSettleTime);
  if (given_up_ || at_once) {
    given_up_ = true;
    return PageLossAction::give_up;
  }
  reloaded_at_ = now;
  loaded_since_reload_ = false;
  return PageLossAction::reload;
}

}  // namespace velno::app
