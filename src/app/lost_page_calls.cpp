// The calls of lost pages still running (see lost_page_calls.hpp).
#include "app/lost_page_calls.hpp"

#include <cassert>
#include <cstddef>
#include <mutex>
#include <utility>

namespace velno::app {

struct LostPageCalls::Counts {
  explicit Counts(ExitGuardAccess access) : guard(std::move(access)) {}

  // Tells the guard whether a lost page's call still runs. Called holding `mutex`, so that two
  // changes reach the guard in the order they were counted.
  void tell_guard(bool clear_page_reports) {
    guard([&](CloseGuardFlags& flags) {
      flags.lost_page_running = lost > 0;
      if (clear_page_reports) flags.dirty = flags.busy = false;
    });
  }

  // One call of `call_page` answered.
  void answered(unsigned call_page) {
    std::lock_guard lock(mutex);
    if (call_page == page) {
      assert(unanswered > 0);
      --unanswered;
      return;
    }
    assert(lost > 0);
    if (--lost == 0) tell_guard(false);
  }

  ExitGuardAccess guard;
  std::mutex mutex;            // guards the three below
  unsigned page = 0;           // the page shown now; the next one's number after each loss
  std::size_t unanswered = 0;  // calls of the page shown now not answered yet
  std::size_t lost = 0;        // calls of lost pages not answered yet
};

LostPageCalls::LostPageCalls(ExitGuardAccess guard) : counts_(std::make_shared<Counts>(std::move(guard))) {}

bridge::Reply LostPageCalls::track(bridge::Reply reply) {
  unsigned page;
  {
    std::lock_guard lock(counts_->mutex);
    page = counts_->page;
    ++counts_->unanswered;
  }
  // Counted before the answer goes: the body has ended, and whoever waits on the answer then
  // finds the guard already told.
  return [counts = counts_, page, reply = std::move(reply)](bridge::Answer answer) {
    counts->answered(page);
    reply(std::move(answer));
  };
}

void LostPageCalls::page_lost() {
  std::lock_guard lock(counts_->mutex);
  ++counts_->page;
  counts_->lost += std::exchange(counts_->unanswered, 0);
  counts_->tell_guard(true);
}

}  // namespace velno::app
