// Photo processing: a 12-megapixel camera JPEG to the stored photo and thumbnail, beside
// vipsthumbnail making the same two files (same sizes, qualities, 4:4:4, no metadata) and
// ImageMagick convert doing the same as the slow reference. Two views:
// - processes: every tool started afresh (ours through velno_photo_pipeline), library start-up
//   included, and each process's peak resident memory;
// - in process: process_photo_bytes beside libvips' own thumbnail operation (what vipsthumbnail
//   runs) in this process, libraries already started, as the application runs photo after photo;
//   also for the same file marked as a portrait (EXIF orientation 6), as phones store them.
// - the add command: a 10 MiB photo through add_inspection_photo on the workshop, beside the
//   image work alone.
// Goals: at most 1.2x vipsthumbnail, at least 4x faster than convert (at most 0.25x its time).
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// Camera-like pixels: broad gradients and shapes, fine texture in part of the frame, sensor
// noise in every sample.
std::vector<std::uint8_t> camera_pixels(int width, int height) {
  std::vector<std::uint8_t> pixels(std::size_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height) * 3);
  std::mt19937 random(2024);
  std::normal_distribution<float> noise(0.0f, 5.0f);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const auto x = static_cast<float>(column), y = static_cast<float>(row);
      const float shade = 90.0f * std::sin(x / 230.0f) * std::cos(y / 170.0f);
      const float texture = column > width / 2 ? 25.0f * std::sin(x / 3.1f + y / 5.3f) * std::sin(y / 2.7f) : 0.0f;
      const float base[3] = {120 + shade + texture, 40.0f + 160.0f * y / static_cast<float>(height) + texture / 2,
                             200.0f - 150.0f * x / static_cast<float>(width) - shade / 2};
      for (int s = 0; s < 3; ++s) {
        const float value = base[s] + noise(random);
        const std::size_t at = (std::size_t{static_cast<unsigned>(row)} * static_cast<unsigned>(width) +
                                static_cast<unsigned>(column)) * 3;
        pixels[at + static_cast<unsigned>(s)] = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
      }
    }
  }
  return pixels;
}

// The pixels as a JPEG of that quality, 4:2:0 as cameras store them or 4:4:4.
std::vector<std::uint8_t> encode_jpeg(std::vector<std::uint8_t>& pixels, int width, int height, int quality,
                                      bool subsample) {
  VipsImage* image = vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  void* buffer = nullptr;
  std::size_t length = 0;
  const int status =
      vips_jpegsave_buffer(image, &buffer, &length, "Q", quality, "subsample_mode",
                           subsample ? VIPS_FOREIGN_SUBSAMPLE_ON : VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr);
  g_object_unref(image);
  if (status != 0) return {};
  std::vector<std::uint8_t> file(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
  g_free(buffer);
  return file;
}

// The 12-megapixel camera file: quality 92, 4:2:0.
std::vector<std::uint8_t> camera_jpeg() {
  auto pixels = camera_pixels(kWidth, kHeight);
  return encode_jpeg(pixels, kWidth, kHeight, 92, true);
}

// A 24-megapixel camera file just under the 10 MiB an import accepts: the highest quality
// (4:4:4) whose file still fits.
std::vector<std::uint8_t> ten_mib_jpeg() {
  constexpr int kLargeWidth = 6000, kLargeHeight = 4000;
  auto pixels = camera_pixels(kLargeWidth, kLargeHeight);
  std::vector<std::uint8_t> best;
  for (int low = 50, high = 100; low <= high;) {
    const int quality = (low + high) / 2;
    auto file = encode_jpeg(pixels, kLargeWidth, kLargeHeight, quality, false);
    if (!file.empty() && file.size() <= inspections::kMaxPhotoInputBytes) {
      best = std::move(file);
      low = quality + 1;
    } else {
      high = quality - 1;
    }
  }
  return best;
}

// The same file as a phone stores a portrait: EXIF orientation 6 (turn right to show).
std::vector<std::uint8_t> with_portrait_orientation(const std::vector<std::uint8_t>& jpeg) {
  static constexpr std::uint8_t kApp1[] = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                           1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> file = jpeg;
  file.insert(file.begin() + 2, std::begin(kApp1), std::end(kApp1));
  return file;
}

// A draft inspection of an active vehicle of the workshop, saved through the command; its id.
std::string new_draft(Bench& bench) {
  const auto vehicle = bench.scalar(
      "SELECT v.id FROM vehicles v JOIN customers c ON c.id=v.customer_id "
      "WHERE v.archived_at IS NULL AND c.archived_at IS NULL ORDER BY v.id LIMIT 1");
  const auto employee = bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY id LIMIT 1");
  nlohmann::json checklist = nlohmann::json::array();
  for (const char* key : {"keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
                          "headlights", "taillights", "tires", "accessories"}) {
    checklist.push_back({{"item_key", key}, {"state", "regular"}, {"notes", ""}});
  }
  const nlohmann::json input = {
      {"vehicle_id", vehicle}, {"inspected_at", "2026-03-05T14:30"}, {"responsible", ""}, {"employee_id", employee},
      {"mileage", 42000},      {"fuel", "1/2"},                      {"notes", ""},       {"checklist", checklist},
      {"damages", nlohmann::json::array()}, {"photos", nlohmann::json::array()}};
  const auto saved = bench.workshop().caller().call("save_inspection", nlohmann::json{{"input", input}}.dump());
  if (!saved.resolved) throw std::runtime_error("save_inspection: " + saved.text);
  return nlohmann::json::parse(saved.text).at("id");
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

  // A 10 MiB photo through the whole add command on the workshop, its bytes sent as the page
  // sends them (a JSON array of numbers, about 37 MB of text, decoded by the command), against
  // the image work alone on the same bytes. Each run adds one photo to the same draft (the
  // expected version put into the arguments is part of the measured work).
  static const std::vector<std::uint8_t> large = ten_mib_jpeg();
  if (large.empty()) throw std::runtime_error("cannot make the 10 MiB photo");
  auto& caller = bench.workshop().caller();
  const std::string draft = new_draft(bench);
  const auto arguments_tail = std::make_shared<const std::string>(
      R"(,"region":"Frente","caption":"Para-choque dianteiro","bytes":)" + nlohmann::json(large).dump() + "}}");
  auto version = std::make_shared<std::int64_t>(2);
  bench.add({.name = "photo/add_command_10mib_vs_image_work",
             .goal = Goal::report_only(),
             .measured = timed([&caller, draft, arguments_tail, version](std::string& error) {
               const auto answer = caller.call("add_inspection_photo", R"({"input":{"inspection_id":")" + draft +
                                                                           R"(","expected_version":)" +
                                                                           std::to_string(*version) + *arguments_tail);
               if (!answer.resolved) {
                 error = answer.text;
                 return false;
               }
               ++*version;
               return true;
             }),
             .baseline = in_process(large),
             .runs = 7});
}

}  // namespace velno::bench
