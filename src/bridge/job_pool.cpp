// A small pool of worker threads grown on demand.
#include "bridge/job_pool.hpp"

namespace velno::bridge {

JobPool::JobPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

JobPool::~JobPool() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  dropped.clear();  // outside the lock: dropping a task answers its call
  for (auto& thread : threads_) thread.join();
}

void JobPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
      wake_.notify_one();
      return;
    }
  }
  // Shutting down: `job` is dropped here, outside the lock.
}

void JobPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job answers its own call; nothing may end the worker.
    }
    job = nullptr;
    lock.lock();
  }
}

}  // namespace velno::bridge
