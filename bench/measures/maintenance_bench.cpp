// Complete backup: a workshop slice (the generator at scale 0.05, its photos and 256 MiB of
// further photo files) backed up into another folder by create_complete_backup, beside `cp -r`
// of the same database and photo folder followed by `sha256sum` of every copied file. The full
// workshop is not used: its set, the set's isolated validation copy and the harness's working
// copy together need more disk than the shared machine has, and its photo folder holds more
// than the 200,000 objects a set may hold.
#include <fstream>
#include <random>

#include "harness/harness.hpp"
#include "maintenance/complete_backup.hpp"
#include "workshop/generator.hpp"

namespace velno::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kSliceScale = 0.05;
constexpr int kExtraPhotos = 1024;
constexpr std::size_t kExtraPhotoBytes = 256 * 1024;

struct Slice {
  fs::path root, data, destination, baseline;
  std::unique_ptr<db::Database> database;
};

// Generated on first use, inside the harness's working copy (removed after the run).
Slice* slice_of(Bench& bench, std::string& error) {
  static std::unique_ptr<Slice> slice;
  if (slice) return slice.get();
  auto made = std::make_unique<Slice>();
  made->root = bench.workshop().folder() / "maintenance-bench";
  made->data = made->root / "dados";
  made->destination = made->root / "destino";
  made->baseline = made->root / "copia";
  fs::create_directories(made->destination);
  const auto generated = workshop::generate_workshop(made->data, {.factor = kSliceScale});
  if (!generated) {
    error = generated.error();
    return nullptr;
  }
  fs::create_directories(generated->media);
  std::mt19937_64 random(37);
  std::string bytes(kExtraPhotoBytes, '\0');
  for (int i = 0; i < kExtraPhotos; ++i) {
    for (auto& byte : bytes) byte = static_cast<char>(random());
    std::ofstream(generated->media / ("extra-" + std::to_string(i) + ".jpg"), std::ios::binary) << bytes;
  }
  auto opened = db::open_database(generated->database);
  if (!opened) {
    error = opened.error();
    return nullptr;
  }
  made->database = std::make_unique<db::Database>(std::move(*opened));
  slice = std::move(made);
  return slice.get();
}

// Empties `folder` before a timed run: the copies of earlier runs are not part of the measure.
void clear(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_maintenance) {
  bench.add({
      .name = "maintenance/complete_backup (slice + 256 MiB photos) vs cp -r + sha256sum",
      .goal = Goal::ratio_at_most(1.0 / 0.7),
      .measured =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_of(bench, error);
            if (!slice) return std::nullopt;
            clear(slice->destination);
            return timed([slice](std::string& failure) {
              auto guard = db::acquire_database(*slice->database);
              const auto summary = maintenance::create_complete_backup(
                  *guard, slice->destination, {"com.velnodigital.vezivud", "1.0.2", std::nullopt});
              if (!summary) failure = summary.error();
              return summary.has_value();
            })(error);
          },
      .baseline =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_of(bench, error);
            if (!slice) return std::nullopt;
            clear(slice->baseline);
            const std::string from = slice->data.string(), to = slice->baseline.string();
            return program_time({{"cp", "-r", from + "/vezivud.sqlite3", from + "/inspection-media", to},
                                 {"sh", "-c", "find \"$0\" -type f -exec sha256sum {} + > /dev/null", to}})(error);
          },
      .runs = 3,
  });
}

}  // namespace velno::bench
