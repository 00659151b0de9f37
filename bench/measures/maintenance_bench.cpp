// Complete backup and restore: a workshop slice (the generator at scale 0.05, its photos and
// 256 MiB of further photo files) backed up into another folder by create_complete_backup,
// beside `cp -r` of the same database and photo folder followed by `sha256sum` of every copied
// file; then a set of it selected (validated) and prepared for restore, beside the copies and
// hashes those steps make. The full
// workshop is not used: its set, the set's isolated validation copy and the harness's working
// copy together need more disk than the shared machine has, and its photo folder holds more
// than the 200,000 objects a set may hold.
#include <fstream>
#include <random>

#include "harness/harness.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/prepare_restore.hpp"
#include "workshop/generator.hpp"

namespace velno::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kSliceScale = 0.05;
constexpr int kExtraPhotos = 1024;
constexpr std::size_t kExtraPhotoBytes = 256 * 1024;
constexpr std::string_view kIdentifier = "com.velnodigital.vezivud";

struct Slice {
  fs::path root, data, destination, baseline;
  std::unique_ptr<db::Database> database;
  fs::path set;  // a set of the slice, made once for the restore measures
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

// The slice with its one set for the restore measures, made on first use.
Slice* slice_with_set(Bench& bench, std::string& error) {
  Slice* slice = slice_of(bench, error);
  if (!slice || !slice->set.empty()) return slice;
  const fs::path sets = slice->root / "conjunto";
  clear(sets);
  auto guard = db::acquire_database(*slice->database);
  const auto summary = maintenance::create_complete_backup(*guard, sets, {kIdentifier, "1.0.2", std::nullopt});
  if (!summary) {
    error = summary.error();
    return nullptr;
  }
  slice->set = summary->directory;
  return slice;
}

// `cp` of the files under `from` into `to`, then `sha256sum` of every copied file.
std::vector<std::vector<std::string>> copy_and_hash(std::vector<std::string> from, const fs::path& to) {
  std::vector<std::string> copy{"cp", "-r"};
  copy.insert(copy.end(), from.begin(), from.end());
  copy.push_back(to.string());
  return {copy, {"sh", "-c", "find \"$0\" -type f -exec sha256sum {} + > /dev/null", to.string()}};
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
              const auto summary =
                  maintenance::create_complete_backup(*guard, slice->destination, {kIdentifier, "1.0.2", std::nullopt});
              if (!summary) failure = summary.error();
              return summary.has_value();
            })(error);
          },
      .baseline =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_of(bench, error);
            if (!slice) return std::nullopt;
            clear(slice->baseline);
            const std::string from = slice->data.string();
            return program_time(
                copy_and_hash({from + "/vezivud.sqlite3", from + "/inspection-media"}, slice->baseline))(error);
          },
      .runs = 3,
  });
  // Selecting a set validates it whole: its database copied aside and checked, every file hashed.
  bench.add({
      .name = "maintenance/select a set (validation, slice) vs cp of its database + sha256sum of the set",
      .goal = Goal::ratio_at_most(1.0 / 0.7),
      .measured =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice) return std::nullopt;
            const fs::path validation = slice->root / "validacao";
            clear(validation);
            return timed([slice, validation](std::string& failure) {
              const auto manifest = maintenance::read_selected_backup(slice->set, kIdentifier, validation);
              if (!manifest) failure = manifest.error();
              return manifest.has_value();
            })(error);
          },
      .baseline =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice) return std::nullopt;
            clear(slice->baseline);
            const std::string set = slice->set.string();
            return program_time({{"cp", set + "/vezivud.sqlite3", slice->baseline.string()},
                                 {"sh", "-c", "find \"$0\" -type f -exec sha256sum {} + > /dev/null", set}})(error);
          },
      .runs = 3,
  });
  // Preparing writes a safety set of the live data and a verified staging copy of the chosen
  // set; each run's pending restore is cancelled afterwards, outside the timing.
  bench.add({
      .name = "maintenance/prepare_restore_backup (slice) vs cp -r + sha256sum of live data and set",
      .goal = Goal::ratio_at_most(1.0 / 0.7),
      .measured =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice) return std::nullopt;
            clear(slice->destination);
            const auto ms = timed([slice](std::string& failure) {
              auto guard = db::acquire_database(*slice->database);
              const maintenance::RestoreRequest request{.chosen = slice->set,
                                                        .safety_destination = slice->destination,
                                                        .identifier = kIdentifier,
                                                        .app_version = "1.0.2",
                                                        .installation_folder = std::nullopt};
              const auto status = maintenance::prepare_restore_backup(*guard, request);
              if (!status) failure = status.error();
              return status.has_value();
            })(error);
            auto guard = db::acquire_database(*slice->database);
            if (auto cancelled = maintenance::cancel_pending_restore(*guard, kIdentifier); ms && !cancelled) {
              error = cancelled.error();
              return std::nullopt;
            }
            return ms;
          },
      .baseline =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice) return std::nullopt;
            clear(slice->baseline / "seguranca");
            clear(slice->baseline / "preparo");
            const std::string from = slice->data.string(), set = slice->set.string();
            auto commands =
                copy_and_hash({from + "/vezivud.sqlite3", from + "/inspection-media"}, slice->baseline / "seguranca");
            for (auto& command : copy_and_hash({set + "/vezivud.sqlite3", set + "/inspection-media"},
                                               slice->baseline / "preparo")) {
              commands.push_back(std::move(command));
            }
            return program_time(std::move(commands))(error);
          },
      .runs = 3,
  });
}

}  // namespace velno::bench
