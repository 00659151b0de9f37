// The photo files of the generated inspections: a handful of distinct small JPEGs made with
// libvips once, then written under each photo row's names ("<id>.jpg", "<id>.thumb.jpg") by two
// threads of their own while the generator goes on writing rows.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velno::workshop {

class PhotoWriter {
 public:
  struct Variant {
    std::string photo, thumbnail;  // JPEG bytes
    int width = 0, height = 0;     // of the photo
  };

  // Encodes the variants and starts the writing threads; throws GenerationFailed when libvips
  // cannot.
  explicit PhotoWriter(std::filesystem::path folder);
  // Stops the writing threads (files not yet written are left out: finish() was not called).
  ~PhotoWriter();
  PhotoWriter(const PhotoWriter&) = delete;
  PhotoWriter& operator=(const PhotoWriter&) = delete;

  static constexpr std::size_t kVariants = 6;
  const Variant& variant(std::size_t index) const { return variants_[index % kVariants]; }

  // Queues the two files of photo `id` for the writing threads.
  void add(const std::string& id, std::size_t variant);

  // Waits until every queued file is written; throws GenerationFailed when one could not be.
  void finish();

 private:
  void write_queued();

  std::filesystem::path folder_;
  std::vector<Variant> variants_;
  std::mutex mutex_;
  std::condition_variable queued_or_done_;
  std::deque<std::pair<std::string, std::size_t>> queue_;
  bool done_ = false, failed_ = false;
  std::vector<std::jthread> writers_;
};

}  // namespace velno::workshop
