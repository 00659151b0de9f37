// Where and in which order the page's command calls run. The window's thread only receives a
// call and hands it on: the bodies run on one command thread, one at a time, in the order the
// page sent them, so the window paints and reacts while ten years of orders are read. Two kinds
// of work stay on the window's thread, because they must not wait behind a long read:
// - `set_edit_guard`: the close guard reads its flags when the window is asked to close, and
//   must see what the page reported last, not what a queued call will report later. It touches
//   only those flags (under their own lock), never the database.
// - the page's first `load_workspace`, when the answer read ahead at start still holds: only
//   reads were sent before it, and the window is the database's only writer (a second copy
//   hands over; a restore is applied only before start), so nothing queued can change it.
//   Still being read, it runs on the command thread next, before the reads waiting.
// Calls that arrive before start-up has ended wait, unanswered, until it has: a start-up question
// (a prepared restore that cannot be applied) lets the page load and ask meanwhile, and no call
// may reach the dispatcher before the managed states exist.
// When the page's process ends, the calls it sent still run, in their order, and the next page's
// calls run after them (see lost_page_calls.hpp for the close guard meanwhile).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/close_guard.hpp"
#include "app/lost_page_calls.hpp"
#include "app/workspace_ahead.hpp"
#include "bridge/answer.hpp"
#include "bridge/command_thread.hpp"

namespace velno::app {

// Runs one call through the dispatcher: `local` says the page is the application's own.
using DispatchCall = std::function<void(bool local, std::string_view name, std::string arguments, bridge::Reply reply)>;

// The reads done at start, before the page asks (CoreApplication's own, or a test's).
struct StartReads {
  std::function<std::optional<WorkspaceAhead>()> workspace_ahead;
  std::function<bool(const WorkspaceAhead&)> still_current;
  // The dashboard's warm-up in steps, each run once no call waits: a call sent meanwhile waits
  // for one step, not for all of them.
  std::vector<std::function<void()>> warm_dashboard;
};

class PageCalls {
 public:
  // `guard` is the close guard's access to ExitGuard, told about a lost page's calls.
  PageCalls(DispatchCall dispatch, StartReads reads, ExitGuardAccess guard);

  // Runs the calls held since the page loaded, in their order, and reads the page's first call
  // ahead on the command thread when the page has not sent it yet; then, step by step whenever no
  // call waits, the dashboard's kept sums. Window's thread, once the core's start-up has ended.
  void start();

  // One call of the page, received on the window's thread; `reply` is called exactly once, on
  // the command thread, a pool thread or (see above) on this one, after start().
  void call(bool local, std::string name, std::string arguments, bridge::Reply reply);

  // The page's process ended. Its calls go on to their end; the answer read ahead is dropped,
  // so the next page's load_workspace is read afresh behind them, whether or not the lost page
  // had asked for it. Window's thread.
  void page_lost();

 private:
  struct HeldCall {
    bool local;
    std::string name;
    std::string arguments;
    bridge::Reply reply;
  };

  void run(bool local, std::string name, std::string arguments, bridge::Reply reply);

  DispatchCall dispatch_;
  StartReads reads_;
  std::mutex ahead_mutex_;               // guards the three below
  std::optional<WorkspaceAhead> ahead_;  // from the command thread's first work to the first call
  bool start_read_ = false;              // the command thread has tried to read it
  bool ahead_dropped_ = false;           // the first page is lost: nothing is kept for another
  bool started_ = false;                 // window's thread only, like the three below
  std::vector<HeldCall> held_;           // calls received before start()
  bool first_call_seen_ = false;
  bool may_have_written_ = false;        // a call that may write was queued
  LostPageCalls lost_;                   // any thread
  bridge::CommandThread thread_;         // last: stopped first, while the members above exist
};

}  // namespace velno::app
