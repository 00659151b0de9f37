// Photo processing: a 12-megapixel camera JPEG to the stored photo and thumbnail, beside
// vipsthumbnail making the same two files (same sizes, qualities, 4:4:4, no metadata) and
// ImageMagick convert doing the same as the slow reference. Two views:
// - processes: every tool started afresh (ours through velno_photo_pipeline), library start-up
//   included, with each process's peak resident memory and processor time;
// - in process: process_photo_bytes beside libvips' own thumbnail operation (what vipsthumbnail
//   runs) in this process, libraries already started, as the application runs photo after photo;
//   also for the same file marked as a portrait (EXIF orientation 6), as phones store them.
// The tools take turns within each round, so load from other work on the machine falls on all of
// them alike; ratios are medians of each round's ratio, times are medians.
// Goals: at most 1.2x vipsthumbnail, at least 4x faster than convert.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "inspections/photo_codec.hpp"
#include "inspections/photo_image.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seven process rounds (five tool runs each) and then fifteen in-process rounds all run inside the
// single benchmark iteration. More rounds steady the medians but lengthen the run.
constexpr int kProcessRounds = 7;
constexpr int kInProcessRounds = 15;
// 4000 by 3000 gives the 12 megapixels. The interleaved RGB buffer built from it is 36,000,000
// bytes.
constexpr int kWidth = 4000, kHeight = 3000;

// One tool run as velno_peak_rss reports it. A default Run has ok false, so every failure path in
// run_measured returns {} and the rounds stop.
struct Run {
  double seconds = 0;
  double processor_seconds = 0;
  double peak_mib = 0;
  bool ok = false;
};

// Resolves the running executable through /proc/self/exe, so helper programs must sit in the same
// folder as the benchmark binary.
fs::path beside_this_program(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

// Runs a command through velno_peak_rss and reads its report.
Run run_measured(const std::vector<std::string>& command) {
  // The launcher is argv[0] and the measured command follows as its arguments. velno_peak_rss
  // forks and runs it, so the reported peak belongs to the tool and not to this large process.
  const std::string launcher = beside_this_program("velno_peak_rss").string();
  std::vector<char*> argv{const_cast<char*>(launcher.c_str())};
  for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The pipe carries the launcher's one-line report. The parent closes the write end right after
  // spawning, so read sees end of file if the launcher exits without writing.
  int report[2];
  if (pipe(report) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, report[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(report[1]);
  char text[128] = {};
  // One read of at most 127 bytes is enough for the short report line. The zeroed buffer keeps it
  // terminated for sscanf.
  const ssize_t length = spawned == 0 ? read(report[0], text, sizeof text - 1) : -1;
  close(report[0]);
  int status = 0;
  // Short-circuiting means waitpid runs only for a spawned child. A length of zero or less means
  // no report arrived.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || length <= 0) return {};
  double seconds = 0, processor_seconds = 0;
  long peak_kib = 0;
  int exit_status = 1;
  // All four fields must parse, and only exit status 0 marks success; a tool ended by a signal is
  // reported as 128 and counts as failed. Peak KiB becomes MiB, e.g. 51200 KiB gives 50.
  if (std::sscanf(text, "%lf %lf %ld %d", &seconds, &processor_seconds, &peak_kib, &exit_status) != 4) return {};
  return {seconds, processor_seconds, static_cast<double>(peak_kib) / 1024.0, exit_status == 0};
}

// Times one call of work on the steady clock, returned in seconds.
template <typename Work>
double seconds_of(Work&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// libvips' thumbnail of the file bytes, encoded like vipsthumbnail's output option asks.
bool libvips_thumbnail(const std::vector<std::uint8_t>& file, int size, int quality) {
  // size plays the part of vipsthumbnail's --size, bounding the result. The input pointer is cast
  // to non-const only because the libvips signature takes a non-const buffer.
  VipsImage* thumbnail = nullptr;
  if (vips_thumbnail_buffer(const_cast<std::uint8_t*>(file.data()), file.size(), &thumbnail, size, nullptr) != 0) {
    return false;
  }
  void* jpeg = nullptr;
  std::size_t length = 0;
  // Quality, strip and subsampling off mirror the [Q=..,strip,subsample_mode=off] options given to
  // vipsthumbnail, so both encode 4:4:4 without metadata. The encoded bytes are only produced for
  // timing and are freed unused.
  const int status = vips_jpegsave_buffer(thumbnail, &jpeg, &length, "Q", quality, "strip", TRUE, "subsample_mode",
                                          VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr);
  // The thumbnail is released before the status is checked, so it is released on failure too.
  g_object_unref(thumbnail);
  g_free(jpeg);
  return status == 0;
}

// Sorts a copy and takes the element at size/2, the upper middle for even counts (four values give
// index 2). Callers reach it only after successful rounds have pushed values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A camera-like picture: broad gradients and shapes, fine texture in part of the frame, sensor
// noise in every sample; stored as cameras store it (quality 92, 4:2:0).
std::vector<std::uint8_t> camera_jpeg() {
  // Three bytes per pixel, with sample s of a pixel at (row*kWidth+column)*3+s.
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 3);
  // The fixed seed gives the same picture on every run, so file sizes and timings compare across
  // runs.
  std::mt19937 random(2024);
  std::normal_distribution<float> noise(0.0f, 5.0f);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const auto x = static_cast<float>(column), y = static_cast<float>(row);
      const float shade = 90.0f * std::sin(x / 230.0f) * std::cos(y / 170.0f);
      // Texture appears only right of column 2000, so half the frame carries fine detail that
      // compresses poorly.
      const float texture = column > kWidth / 2 ? 25.0f * std::sin(x / 3.1f + y / 5.3f) * std::sin(y / 2.7f) : 0.0f;
      const float base[3] = {120 + shade + texture, 40.0f + 160.0f * y / kHeight + texture / 2,
                             200.0f - 150.0f * x / kWidth - shade / 2};
      for (int s = 0; s < 3; ++s) {
        const float value = base[s] + noise(random);
        const std::size_t at = (std::size_t{static_cast<unsigned>(row)} * kWidth + static_cast<unsigned>(column)) * 3;
        // Clamping to 0..255 before narrowing makes noise past either end saturate instead of
        // wrapping.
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
  // An encoding failure returns an empty vector, which the benchmark turns into ok being false
  // from the start.
  if (status != 0) return {};
  // Copies libvips' output into the vector, then frees the libvips buffer with g_free.
  std::vector<std::uint8_t> file(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
  g_free(buffer);
  return file;
}

// The same file as a phone stores a portrait: EXIF orientation 6 (turn right to show).
std::vector<std::uint8_t> with_portrait_orientation(const std::vector<std::uint8_t>& jpeg) {
  static constexpr std::uint8_t kApp1[] = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                           1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  // The first two bytes of the JPEG stay first. The APP1 block is placed right after them, and the
  // rest of the file follows unchanged.
  std::vector<std::uint8_t> file(jpeg.begin(), jpeg.begin() + 2);
  file.insert(file.end(), std::begin(kApp1), std::end(kApp1));
  file.insert(file.end(), jpeg.begin() + 2, jpeg.end());
  return file;
}

void BM_PhotoCamera12Mp(benchmark::State& state) {
  // The codec must start before any libvips call here, including the one that builds the camera
  // picture.
  if (!velno::inspections::start_photo_codec()) {
    state.SkipWithError("libvips did not start");
    return;
  }
  // The folder is named by process id so that simultaneous runs do not collide. It is removed
  // after the loop.
  const fs::path folder = fs::temp_directory_path() / ("velno-photo-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::vector<std::uint8_t> camera = camera_jpeg();
  const std::vector<std::uint8_t> portrait_file = with_portrait_orientation(camera);
  const std::string input = (folder / "camera.jpg").string();
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(camera.data()), static_cast<std::streamsize>(camera.size()));
  const auto out = [&](const char* name) { return (folder / name).string(); };
  const std::string pipeline = beside_this_program("velno_photo_pipeline").string();
  // options is appended to the output path in vipsthumbnail's bracket syntax, setting quality,
  // strip and 4:4:4 per file.
  const auto vipsthumbnail = [&](const char* size, const char* options, const char* name) {
    return run_measured({"vipsthumbnail", input, "--size", size, "-o", out(name) + options});
  };
  // The Triangle filter, 1x1 sampling factor and -strip aim at output matching the other tools:
  // 4:4:4 and no metadata.
  const auto convert = [&](const char* size, const char* quality, const char* name) {
    return run_measured({"convert", input, "-filter", "Triangle", "-resize", size, "-quality", quality,
                         "-sampling-factor", "1x1", "-interlace", "none", "-strip", out(name)});
  };

  // Per round: wall times, and the ratios of ours to each other tool.
  std::vector<double> ours, vips_both, vips_photo_only, magick_both, vs_vips, vs_vips_photo_only, magick_over_ours,
      ours_processor, vips_processor, magick_processor;
  std::vector<double> in_process, libvips_in_process, in_process_vs_libvips, portrait, libvips_portrait,
      portrait_vs_libvips;
  // Peaks are the maximum over all rounds, not medians. The two vipsthumbnail runs count
  // separately, not summed.
  double ours_peak = 0, vips_peak = 0, magick_peak = 0;
  std::size_t photo_bytes = 0, thumbnail_bytes = 0;
  // An empty camera file means encoding failed. Both loops then do nothing and the run is reported
  // as skipped.
  bool ok = !camera.empty();
  // Iterations(1) makes this body run once, holding every round.
  for (auto _ : state) {
    for (int round = 0; round < kProcessRounds && ok; ++round) {
      // The five runs go back to back in a fixed order each round, so background load falls on all
      // the tools alike.
      const Run mine = run_measured({pipeline, input, out("ours.jpg"), out("ours.thumb.jpg")});
      const Run vips_large = vipsthumbnail("2400", "[Q=85,strip,subsample_mode=off]", "vips.jpg");
      const Run vips_small = vipsthumbnail("360", "[Q=75,strip,subsample_mode=off]", "vips.thumb.jpg");
      const Run magick_large = convert("2400x2400", "85", "magick.jpg");
      const Run magick_small = convert("360x360", "75", "magick.thumb.jpg");
      // A failure in any of the five runs ends the rounds after this one. This round's values are
      // still stored, and the run is reported as skipped below.
      ok = mine.ok && vips_large.ok && vips_small.ok && magick_large.ok && magick_small.ok;
      ours.push_back(mine.seconds);
      vips_both.push_back(vips_large.seconds + vips_small.seconds);
      vips_photo_only.push_back(vips_large.seconds);
      magick_both.push_back(magick_large.seconds + magick_small.seconds);
      // Ratios are taken per round: ours at 0.30 s against vipsthumbnail at 0.20 + 0.05 s gives
      // 1.2. The median of these ratios is reported, not a ratio of medians.
      vs_vips.push_back(ours.back() / vips_both.back());
      vs_vips_photo_only.push_back(ours.back() / vips_photo_only.back());
      // The ratio is inverted so that larger means ours is faster; the goal is at least 4.
      magick_over_ours.push_back(magick_both.back() / ours.back());
      ours_processor.push_back(mine.processor_seconds);
      vips_processor.push_back(vips_large.processor_seconds + vips_small.processor_seconds);
      magick_processor.push_back(magick_large.processor_seconds + magick_small.processor_seconds);
      ours_peak = std::max(ours_peak, mine.peak_mib);
      vips_peak = std::max({vips_peak, vips_large.peak_mib, vips_small.peak_mib});
      magick_peak = std::max({magick_peak, magick_large.peak_mib, magick_small.peak_mib});
    }
    for (int round = 0; round < kInProcessRounds && ok; ++round) {
      in_process.push_back(seconds_of([&] {
        // One call yields both the stored photo and the thumbnail. Their sizes are kept from the
        // last successful call.
        const auto processed = velno::inspections::process_photo_bytes(camera);
        ok = ok && processed.has_value();
        if (processed) {
          photo_bytes = processed->photo_jpeg.size();
          thumbnail_bytes = processed->thumbnail_jpeg.size();
        }
      }));
      libvips_in_process.push_back(
          seconds_of([&] { ok = ok && libvips_thumbnail(camera, 2400, 85) && libvips_thumbnail(camera, 360, 75); }));
      // The returned optional counts as success when it holds a value.
      portrait.push_back(seconds_of([&] { ok = ok && velno::inspections::process_photo_bytes(portrait_file); }));
      libvips_portrait.push_back(seconds_of(
          [&] { ok = ok && libvips_thumbnail(portrait_file, 2400, 85) && libvips_thumbnail(portrait_file, 360, 75); }));
      in_process_vs_libvips.push_back(in_process.back() / libvips_in_process.back());
      portrait_vs_libvips.push_back(portrait.back() / libvips_portrait.back());
    }
    if (!ok) break;
    // With manual time, the median in-process time of ours becomes the reported iteration time.
    state.SetIterationTime(median(in_process));
  }
  // The folder is removed before the failure check, so failed runs also clean up.
  fs::remove_all(folder);
  if (!ok) {
    state.SkipWithError("a tool failed (are vipsthumbnail and ImageMagick's convert installed?)");
    return;
  }
  const auto ms = [](const std::vector<double>& seconds) { return median(seconds) * 1000; };
  state.counters["input_MiB"] = static_cast<double>(camera.size()) / (1 << 20);
  state.counters["photo_KiB"] = static_cast<double>(photo_bytes) / 1024;
  state.counters["thumbnail_KiB"] = static_cast<double>(thumbnail_bytes) / 1024;
  state.counters["process_ours_ms"] = ms(ours);
  state.counters["process_vipsthumbnail_ms"] = ms(vips_both);
  state.counters["process_vipsthumbnail_photo_only_ms"] = ms(vips_photo_only);
  state.counters["process_convert_ms"] = ms(magick_both);
  state.counters["process_ratio_vs_vipsthumbnail"] = median(vs_vips);  // goal: <= 1.2
  state.counters["process_ratio_vs_vipsthumbnail_photo_only"] = median(vs_vips_photo_only);
  state.counters["process_convert_over_ours"] = median(magick_over_ours);  // goal: >= 4
  state.counters["processor_ours_ms"] = ms(ours_processor);
  state.counters["processor_vipsthumbnail_ms"] = ms(vips_processor);
  state.counters["processor_convert_ms"] = ms(magick_processor);
  state.counters["peak_ours_MiB"] = ours_peak;
  state.counters["peak_vipsthumbnail_MiB"] = vips_peak;
  state.counters["peak_convert_MiB"] = magick_peak;
  state.counters["in_process_ours_ms"] = ms(in_process);
  state.counters["in_process_libvips_thumbnail_ms"] = ms(libvips_in_process);
  state.counters["in_process_ratio_vs_libvips"] = median(in_process_vs_libvips);
  // Compares spawned convert against ours in process, the path the application takes photo after
  // photo. It divides two medians rather than taking a per-round ratio.
  state.counters["convert_process_over_in_process"] = ms(magick_both) / ms(in_process);
  state.counters["in_process_portrait_ours_ms"] = ms(portrait);
  state.counters["in_process_portrait_libvips_thumbnail_ms"] = ms(libvips_portrait);
  state.counters["in_process_portrait_ratio_vs_libvips"] = median(portrait_vs_libvips);
}

}  // namespace

// UseManualTime reports the SetIterationTime value instead of the wall time of the whole body,
// which includes every spawned tool.
BENCHMARK(BM_PhotoCamera12Mp)->Name("photo/camera_12mp_to_photo_and_thumbnail")->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseManualTime();
