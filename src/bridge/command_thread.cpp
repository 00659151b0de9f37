// The thread of the page's command calls (see command_thread.hpp).
#include "bridge/command_thread.hpp"

namespace velno::bridge {

CommandThread::CommandThread() : thread_([this] { run(); }) {}

CommandThread::~CommandThread() {
  std::deque<Work> dropped, dropped_idle;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    dropped_idle.swap(idle_);
  }
  wake_.notify_one();
  dropped.clear();  // outside the lock: dropping a call may answer it
  thread_.join();
}

void CommandThread::post(Work work) { push(queue_, std::move(work)); }

void CommandThread::post_first(Work work) { push(queue_, std::move(work), true); }

void CommandThread::post_when_idle(Work work) { push(idle_, std::move(work)); }

void CommandThread::push(std::deque<Work>& line, Work work, bool first) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;  // `work` is dropped outside the lock
    if (first) {
      line.push_front(std::move(work));
    } else {
      line.push_back(std::move(work));
    }
  }
  wake_.notify_one();
}

void CommandThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty() || !idle_.empty(); });
    if (stopping_) return;
    auto& line = queue_.empty() ? idle_ : queue_;
    Work work = std::move(line.front());
    line.pop_front();
    lock.unlock();
    try {
      work();
    } catch (...) {
      // Each call answers its own faults; nothing may end the thread.
    }
    work = nullptr;
    lock.lock();
  }
}

}  // namespace velno::bridge
