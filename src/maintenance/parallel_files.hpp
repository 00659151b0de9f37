// Work over many files spread on a few threads: hashing is bound by the processor, flushing
// and removing by the disk's round trips, so each kind names its own number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace velno::maintenance {

// Threads for reading and hashing files: the processor's cores, at most four.
inline std::size_t hashing_threads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }
// Threads for work that mostly waits on the disk (flushes, removals).
inline constexpr std::size_t kDiskWaitThreads = 16;

// Runs work(i) for i in [0, count) on at most `threads` threads (the caller's among them);
// each index runs exactly once, and all have run on return.
template <class Work>
void parallel_for(std::size_t count, std::size_t threads, Work work) {
  threads = std::min(count, threads);
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::jthread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
}

}  // namespace velno::maintenance
