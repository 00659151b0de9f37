// The threads on which asynchronous commands run: their tasks and their blocking jobs (save
// dialogs, file writes, photo work, backups), so the main thread never waits for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velno::bridge {

class JobPool {
 public:
  using Job = std::move_only_function<void()>;

  // Threads are started on demand, up to `max_threads`; a job that waits for the user (a save
  // dialog) keeps its thread, so the bound is generous.
  explicit JobPool(std::size_t max_threads = 32);
  // Stops taking jobs, drops the ones not yet started (dropping a command task answers its
  // call with the command's failure text) and waits for the running ones.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // Queues a job. After shutdown began the job is dropped at once.
  void submit(Job job);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  bool stopping_ = false;
};

}  // namespace velno::bridge
