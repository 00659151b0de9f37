// The photo files of the generated inspections: a handful of distinct small JPEGs made with
// libvips once, then written under each photo row's names ("<id>.jpg", "<id>.thumb.jpg").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velno::workshop {

class PhotoWriter {
 public:
  struct Variant {
    std::string photo, thumbnail;  // JPEG bytes
    int width = 0, height = 0;     // of the photo
  };

  // Encodes the variants; throws GenerationFailed when libvips cannot.
  explicit PhotoWriter(std::filesystem::path folder);

  static constexpr std::size_t kVariants = 6;
  const Variant& variant(std::size_t index) const { return variants_[index % kVariants]; }

  // Queues the two files of photo `id`; they are written by finish().
  void add(const std::string& id, std::size_t variant) { queued_.emplace_back(id, variant % kVariants); }

  // Writes every queued file on several threads; throws GenerationFailed on the first failure.
  void finish();

 private:
  std::filesystem::path folder_;
  std::vector<Variant> variants_;
  std::vector<std::pair<std::string, std::size_t>> queued_;
};

}  // namespace velno::workshop
