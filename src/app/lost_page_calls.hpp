// The calls of a page whose process ended (a crash, the memory limit, the out-of-memory killer)
// that the core has not answered yet. The core runs every call it received to its end, a write
// committed or rolled back whole, and the answer reaches no page; while one still runs, closing
// the window would cut it short (a backup half written), and no page reports it busy any more:
// the close guard holds the window busy (`lost_page_running`) until the last one is answered,
// whatever the next page reports.
#pragma once

#include <memory>

#include "app/close_guard.hpp"
#include "bridge/answer.hpp"

namespace velno::app {

class LostPageCalls {
 public:
  explicit LostPageCalls(ExitGuardAccess guard);

  // Counts one call of the page shown now until it is answered; the reply returned tells the
  // close guard when it answers the last call of a lost page, then calls `reply`. Any thread.
  bridge::Reply track(bridge::Reply reply);

  // The page shown now is gone: its calls not answered yet count as lost from now on, and the
  // guard forgets what it reported (its edits are gone with it, and the calls it waited on are
  // counted here). An ExitGuard not registered yet is left alone. Any thread.
  void page_lost();

 private:
  struct Counts;
  std::shared_ptr<Counts> counts_;  // shared with the replies, which may outlive this
};

}  // namespace velno::app
