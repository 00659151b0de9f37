// The photo files of the generated inspections (see photos.hpp).
#include "workshop/photos.hpp"

#include <vips/vips8>

#include <cstdio>

#include "workshop/sql.hpp"

namespace velno::workshop {
namespace {

// Encodes at quality 70 without metadata; libvips allocates the buffer, so it is copied into the
// string and released with g_free.
std::string jpeg(const vips::VImage& image) {
  void* buffer = nullptr;
  std::size_t size = 0;
  image.write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("Q", 70)->set("strip", true));
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return bytes;
}

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write; a failure to open, write fully or close answers
  // false.
  return std::fclose(file) == 0 && written;
}

}  // namespace

PhotoWriter::PhotoWriter(std::filesystem::path folder) : folder_(std::move(folder)) {
  static std::once_flag started;
  // libvips is initialised once per process, however many writers are made.
  std::call_once(started, [] { VIPS_INIT("velno-workshop"); });
  try {
    // A body-panel colour with a darker band where a damage would be, one per variant.
    static constexpr double kColors[kVariants][3] = {{180, 30, 30},  {220, 220, 225}, {40, 40, 45},
                                                     {150, 155, 160}, {30, 60, 140},   {200, 170, 60}};
    for (std::size_t i = 0; i < kVariants; ++i) {
      const int width = 160, height = 120;
      auto base = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                      .linear({1, 1, 1}, {kColors[i][0], kColors[i][1], kColors[i][2]});
      auto band = vips::VImage::black(width, 24, vips::VImage::option()->set("bands", 3))
                      .linear({1, 1, 1}, {kColors[i][0] / 2, kColors[i][1] / 2, kColors[i][2] / 2});
      // The darker band is 24 rows at half brightness and starts 12 rows lower for each variant:
      // row 20 for the first and row 80 for the last, inside the 120-row image.
      const auto image = base.insert(band, 0, static_cast<int>(20 + 12 * i)).cast(VIPS_FORMAT_UCHAR);
      Variant variant{jpeg(image), jpeg(image.resize(0.5)), width, height};
      variants_.push_back(std::move(variant));
    }
  } catch (const vips::VError& failure) {
    throw GenerationFailed(std::string("libvips: ") + failure.what());
  }
  // The threads start only after variants_ is complete, since they read it without the lock.
  for (int t = 0; t < 2; ++t) writers_.emplace_back([this] { write_queued(); });
}

PhotoWriter::~PhotoWriter() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
    // Clearing the queue lets the threads leave at once; writers_ is the last member, so its
    // jthreads are joined before the mutex and queue are destroyed.
    queue_.clear();
  }
  queued_or_done_.notify_all();
}

void PhotoWriter::add(const std::string& id, std::size_t variant) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(id, variant % kVariants);
  }
  queued_or_done_.notify_one();
}

void PhotoWriter::write_queued() {
  std::unique_lock lock(mutex_);
  while (true) {
    queued_or_done_.wait(lock, [this] { return done_ || !queue_.empty(); });
    // The loop ends only on an empty queue, so after done_ the threads still drain what was
    // queued.
    if (queue_.empty()) return;
    const auto [id, index] = std::move(queue_.front());
    queue_.pop_front();
    // Files are written outside the lock so add() is not held up; failed_ stays true once any
    // write fails.
    lock.unlock();
    const auto& variant = variants_[index];
    const bool written = write_file(folder_ / (id + ".jpg"), variant.photo) &&
                         write_file(folder_ / (id + ".thumb.jpg"), variant.thumbnail);
    lock.lock();
    failed_ = failed_ || !written;
  }
}

void PhotoWriter::finish() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  queued_or_done_.notify_all();
  writers_.clear();  // joins once the queue is empty
  // failed_ is read after the join, when no writer thread can change it.
  if (failed_) throw GenerationFailed("cannot write the photo files in " + folder_.string());
}

}  // namespace velno::workshop
