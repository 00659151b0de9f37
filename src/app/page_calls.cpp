// Where and in which order the page's command calls run (see page_calls.hpp).
#include "app/page_calls.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace velno::app {

namespace {

// The call whose flags the close guard reads.
constexpr std::string_view kEditGuardCall = "set_edit_guard";

// The arguments the page's first call sends at every start.
constexpr std::string_view kNoArguments = "{}";

// Reads the page sends at start and as its views open: queued before the first load_workspace,
// they leave the answer read ahead as it was (the workspace-ahead tests prove each).
constexpr std::array<std::string_view, 11> kReads = {
    "list_approved_order_sources", "list_employees",       "list_estimates",   "list_inspections",
    "list_service_orders",         "load_operations_dashboard", "load_personalization", "load_specialties",
    "load_vehicle_catalog",        "load_workspace",       "maintenance_status",
};

bool never_writes(std::string_view name) { return std::ranges::find(kReads, name) != kReads.end(); }

}  // namespace

PageCalls::PageCalls(DispatchCall dispatch, StartReads reads, ExitGuardAccess guard)
    : dispatch_(std::move(dispatch)), reads_(std::move(reads)), lost_(std::move(guard)) {}

void PageCalls::start() {
  started_ = true;
  auto held = std::exchange(held_, {});
  if (held.empty()) {
    thread_.post([this] {
      auto ahead = reads_.workspace_ahead();
      std::lock_guard lock(ahead_mutex_);
      if (!ahead_dropped_) ahead_ = std::move(ahead);
      start_read_ = true;
    });
  } else {
    // The page has been asking since it loaded: its own calls read the workspace, in its order.
    std::lock_guard lock(ahead_mutex_);
    start_read_ = true;
  }
  for (auto& waiting : held) {
    run(waiting.local, std::move(waiting.name), std::move(waiting.arguments), std::move(waiting.reply));
  }
  for (std::size_t step = 0; step < reads_.warm_dashboard.size(); ++step) {
    thread_.post_when_idle([this, step] { reads_.warm_dashboard[step](); });
  }
}

void PageCalls::call(bool local, std::string name, std::string arguments, bridge::Reply reply) {
  reply = lost_.track(std::move(reply));
  if (!started_) {
    held_.push_back({local, std::move(name), std::move(arguments), std::move(reply)});
    return;
  }
  run(local, std::move(name), std::move(arguments), std::move(reply));
}

void PageCalls::page_lost() {
  lost_.page_lost();
  first_call_seen_ = true;
  std::lock_guard lock(ahead_mutex_);
  ahead_dropped_ = true;
  ahead_.reset();
}

void PageCalls::run(bool local, std::string name, std::string arguments, bridge::Reply reply) {
  if (name == kEditGuardCall) {
    dispatch_(local, name, std::move(arguments), std::move(reply));
    return;
  }
  // The page's first load_workspace takes the answer read ahead (or drops it).
  const bool first_workspace = name == kWorkspaceCall && !std::exchange(first_call_seen_, true);
  const bool may_answer_ahead = first_workspace && local && arguments == kNoArguments;
  if (may_answer_ahead && !may_have_written_) {
    std::unique_lock lock(ahead_mutex_);
    if (start_read_ && ahead_) {
      auto ahead = std::exchange(ahead_, std::nullopt);
      lock.unlock();
      reply(bridge::Answer::resolve(std::move(ahead->text)));
      return;
    }
  }
  // Not read yet: it is being read, and this call runs right after, before the reads waiting.
  const bool jump = may_answer_ahead && !may_have_written_;
  if (!never_writes(name)) may_have_written_ = true;
  auto work = [this, local, name = std::move(name), arguments = std::move(arguments), reply = std::move(reply),
               first_workspace, may_answer_ahead]() mutable {
    if (first_workspace) {
      std::unique_lock lock(ahead_mutex_);
      auto ahead = std::exchange(ahead_, std::nullopt);
      lock.unlock();
      if (may_answer_ahead && ahead && reads_.still_current(*ahead)) {
        reply(bridge::Answer::resolve(std::move(ahead->text)));
        return;
      }
    }
    dispatch_(local, name, std::move(arguments), std::move(reply));
  };
  if (jump) {
    thread_.post_first(std::move(work));
  } else {
    thread_.post(std::move(work));
  }
}

}  // namespace velno::app
