// The thread on which the page's command calls run: one at a time, in the order they were
// posted, so that a long body (a whole-list read of ten years) never holds up the window's
// event loop. The database lock still serialises these calls with the jobs of the pool.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velno::bridge {

class CommandThread {
 public:
  using Work = std::move_only_function<void()>;

  CommandThread();
  // Lets the running work finish and drops the work not yet started.
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Queues `work` behind everything posted before it; returns at once (any thread).
  void post(Work work);

  // Queues `work` ahead of everything posted and not yet started: a read that the calls waiting
  // cannot change, answered from what was read ahead.
  void post_first(Work work);

  // Queues `work` to run when nothing posted is waiting: work done ahead of the page's asking
  // that no call should wait for.
  void post_when_idle(Work work);

  // Whether the caller runs on this thread.
  bool is_current() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void push(std::deque<Work>& line, Work work, bool first = false);
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Work> queue_;
  std::deque<Work> idle_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the members above exist
};

}  // namespace velno::bridge
