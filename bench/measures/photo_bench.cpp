// Photo processing: a 12-megapixel camera JPEG to the stored photo and thumbnail, beside
// vipsthumbnail making the same two files (same sizes, qualities, 4:4:4, no metadata) and
// ImageMagick convert doing the same as the slow reference. Two views:
// - processes: every tool started afresh (ours through velno_photo_pipeline), library start-up
//   included, and each process's peak resident memory;
// - in process: process_photo_bytes beside libvips' own thumbnail operation (what vipsthumbnail
//   runs) in this process, libraries already started, as the application runs photo after photo;
//   also for the same file marked as a portrait (EXIF orientation 6), as phones store them.
// Goals: at most 1.2x vipsthumbnail, at least 4x faster than convert (at most 0.25x its time).
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "harness/harness.hpp"
#include "inspections/photo_codec.hpp"
#include "inspections/photo_image.hpp"

namespace velno::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000, kHeight = 3000;

// libvips' thumbnail of the file bytes, encoded like vipsthumbnail's output option asks.
bool libvips_thumbnail(const std::vector<std::uint8_t>& file, int size, int quality) {
  VipsImage* thumbnail = nullptr;
  if (vips_thumbnail_buffer(const_cast<std::uint8_t*>(file.data()), file.size(), &thumbnail, size, nullptr) != 0) {
    return false;
  }
  void* jpeg = nullptr;
  std::size_t length = 0;
  const int status = vips_jpegsave_buffer(thumbnail, &jpeg, &length, "Q", quality, "strip", TRUE, "subsample_mode",
                                          VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr);
  g_object_unref(thumbnail);
  g_free(jpeg);
  return status == 0;
}

// A camera-like picture: broad gradients and shapes, fine texture in part of the frame, sensor
// noise in every sample; stored as cameras store it (quality 92, 4:2:0).
std::vector<std::uint8_t> camera_jpeg() {
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 3);
  std::mt19937 random(2024);
  std::normal_distribution<float> noise(0.0f, 5.0f);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const auto x = static_cast<float>(column), y = static_cast<float>(row);
      const float shade = 90.0f * std::sin(x / 230.0f) * std::cos(y / 170.0f);
      const float texture = column > kWidth / 2 ? 25.0f * std::sin(x / 3.1f + y / 5.3f) * std::sin(y / 2.7f) : 0.0f;
      const float base[3] = {120 + shade + texture, 40.0f + 160.0f * y / kHeight + texture / 2,
                             200.0f - 150.0f * x / kWidth - shade / 2};
      for (int s = 0; s < 3; ++s) {
        const float value = base[s] + noise(random);
        const std::size_t at = (std::size_t{static_cast<unsigned>(row)} * kWidth + static_cast<unsigned>(column)) * 3;
        pixels[at + static_cast<unsigned>(s)] = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
      }
    }
  }
  VipsImage* image = vips_image_new_from_memory(pixels.data(), pixels.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
  void* buffer = nullptr;
  std::size_t length = 0;
  const int status = vips_jpegsave_buffer(image, &buffer, &length, "Q", 92, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON,
                                          nullptr);
  g_object_unref(image);
  if (status != 0) return {};
  std::vector<std::uint8_t> file(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
  g_free(buffer);
  return file;
}

// The same file as a phone stores a portrait: EXIF orientation 6 (turn right to show).
std::vector<std::uint8_t> with_portrait_orientation(const std::vector<std::uint8_t>& jpeg) {
  static constexpr std::uint8_t kApp1[] = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                           1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> file(jpeg.begin(), jpeg.begin() + 2);
  file.insert(file.end(), std::begin(kApp1), std::end(kApp1));
  file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
  return file;
}

fs::path beside_this_program(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

bool write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_photos) {
  if (!inspections::start_photo_codec()) throw std::runtime_error("libvips did not start");
  static const std::vector<std::uint8_t> camera = camera_jpeg();
  static const std::vector<std::uint8_t> portrait = with_portrait_orientation(camera);
  // The camera file and every tool's output, removed when the program ends.
  static const struct Folder {
    fs::path path = fs::temp_directory_path() / ("velno-photo-bench-" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } scratch;
  const auto& folder = scratch.path;
  const auto input = (folder / "camera.jpg").string();
  if (camera.empty() || !write_file(input, camera)) throw std::runtime_error("cannot write " + input);
  const auto out = [&](const char* name) { return (folder / name).string(); };

  const std::vector<std::string> ours{beside_this_program("velno_photo_pipeline").string(), input, out("ours.jpg"),
                                      out("ours.thumb.jpg")};
  const std::vector<std::vector<std::string>> vipsthumbnail{
      {"vipsthumbnail", input, "--size", "2400", "-o", out("vips.jpg") + "[Q=85,strip,subsample_mode=off]"},
      {"vipsthumbnail", input, "--size", "360", "-o", out("vips.thumb.jpg") + "[Q=75,strip,subsample_mode=off]"}};
  const auto convert = [&](const char* size, const char* quality, const char* name) {
    return std::vector<std::string>{"convert", input, "-filter", "Triangle", "-resize", size, "-quality", quality,
                                    "-sampling-factor", "1x1", "-interlace", "none", "-strip", out(name)};
  };
  const std::vector<std::vector<std::string>> magick{convert("2400x2400", "85", "magick.jpg"),
                                                     convert("360x360", "75", "magick.thumb.jpg")};

  bench.add({.name = "photo/process_vs_vipsthumbnail",
             .goal = Goal::ratio_at_most(1.2),
             .measured = program_time({ours}),
             .baseline = program_time(vipsthumbnail)});
  bench.add({.name = "photo/process_vs_convert",
             .goal = Goal::ratio_at_most(0.25),
             .measured = program_time({ours}),
             .baseline = program_time(magick),
             .runs = 5});
  bench.add({.name = "photo/process_peak_memory_vs_vipsthumbnail",
             .unit = "MiB",
             .goal = Goal::report_only(),
             .measured = program_peak_memory(ours),
             .baseline = program_peak_memory(vipsthumbnail.front())});

  const auto in_process = [](const std::vector<std::uint8_t>& file) {
    return timed([&file](std::string& error) {
      if (inspections::process_photo_bytes(file)) return true;
      error = "process_photo_bytes failed";
      return false;
    });
  };
  const auto libvips = [](const std::vector<std::uint8_t>& file) {
    return timed([&file](std::string& error) {
      if (libvips_thumbnail(file, 2400, 85) && libvips_thumbnail(file, 360, 75)) return true;
      error = "libvips thumbnail failed";
      return false;
    });
  };
  bench.add({.name = "photo/in_process_vs_libvips",
             .goal = Goal::ratio_at_most(1.2),
             .measured = in_process(camera),
             .baseline = libvips(camera),
             .runs = 15});
  bench.add({.name = "photo/in_process_portrait_vs_libvips",
             .goal = Goal::ratio_at_most(1.2),
             .measured = in_process(portrait),
             .baseline = libvips(portrait),
             .runs = 15});
}

}  // namespace velno::bench
