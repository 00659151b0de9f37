// Complete backup and restore: a workshop slice (the generator at scale 0.05, its photos and
// 2 GiB of further photo files) backed up into another folder by create_complete_backup,
// beside `cp -r` of the same database and photo folder followed by `sha256sum` of every copied
// file; then a set of it selected (validated) and prepared for restore, beside the copies and
// hashes those steps make; the data check of the slice beside SQLite's own checks and
// `sha256sum` of its photos; the status and, with a prepared restore planted in the slice,
// closing for recovery and cancelling, each beside the plain file work it does. The full
// workshop is not used: its set, the set's isolated validation copy and the harness's working
// copy together need more disk than the shared machine has, and its photo folder holds more
// than the 200,000 objects a set may hold.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include <nlohmann/json.hpp>

#include "harness/harness.hpp"
#include "common/clock.hpp"
#include "common/ids.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/commands.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/local_data_check.hpp"
#include "maintenance/prepare_restore.hpp"
#include "maintenance/restore_files.hpp"
#include "maintenance/restore_marker.hpp"
#include "workshop/generator.hpp"

namespace velno::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kSliceScale = 0.05;
constexpr int kExtraPhotos = 2048;
constexpr std::size_t kExtraPhotoBytes = 1024 * 1024;
constexpr std::string_view kIdentifier = "com.velnodigital.vezivud";

struct Slice {
  fs::path root, data, destination, baseline;
  std::unique_ptr<db::Database> database;
  fs::path set;  // a set of the slice, made once for the restore measures
  std::optional<maintenance::BackupSummary> set_summary;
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
  slice->set_summary = *summary;
  return slice;
}

// Plants in the slice's data folder the pending marker of a restore of its set, as preparing
// would write it (the staged copy itself is not needed by the commands measured with it).
bool plant_pending_marker(Slice& slice, std::string& error) {
  auto guard = db::acquire_database(*slice.database);
  const auto live = maintenance::read_maintenance_identity(guard->connection());
  if (!live) {
    error = live.error();
    return false;
  }
  const auto& set = *slice.set_summary;
  const maintenance::RestorePlan plan{.format_version = 1,
                                      .token = new_record_id(),
                                      .identifier = std::string(kIdentifier),
                                      .installation_id = live->installation_id,
                                      .previous_token = live->restore_token,
                                      .created_at = generated_at_now(),
                                      .safety_backup = set.directory,
                                      .safety_manifest_sha256 = set.manifest_sha256,
                                      .before = set.manifest.state,
                                      .before_media = set.manifest.media,
                                      .after = set.manifest.state,
                                      .after_media = set.manifest.media,
                                      .staged_database = set.manifest.database};
  const auto written = maintenance::write_restore_plan_file(slice.data / maintenance::kRestorePendingMarker, plan);
  if (!written) error = written.error();
  return written.has_value();
}

// Moves a planted marker out of the way, as cancelling does, so that later measures see none.
bool drop_pending_marker(Slice& slice, std::string& error) {
  const auto archived = maintenance::archive_pending_marker(slice.data, "bench");
  if (!archived) error = archived.error();
  return archived.has_value();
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
      .name = "maintenance/complete_backup (slice + 2 GiB photos) vs cp -r + sha256sum",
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
  // The status reads one row and looks for the pending marker: a bounded read.
  bench.read("maintenance/maintenance_status", Goal::within_ms(50), "maintenance_status", "",
             "SELECT json_object('app_version', '', 'database_path', '', 'identifier', '', 'installation_id', "
             "installation_id, 'pending', json('false'), 'schema_version', 17, 'sqlite_version', sqlite_version()) "
             "FROM app_maintenance WHERE id=1");
  // The data check verifies the live database (integrity, foreign keys, every table's
  // fingerprint) and hashes every photo; the baseline runs SQLite's two checks on a plain
  // connection and `sha256sum` over the photo folder. The fingerprints have no plain
  // counterpart: the figure is reported beside it without a goal.
  bench.add({
      .name = "maintenance/check_local_data (slice) vs integrity + foreign keys + sha256sum of the photos",
      .goal = Goal::report_only(),
      .measured =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_of(bench, error);
            if (!slice) return std::nullopt;
            return timed([slice](std::string& failure) {
              auto guard = db::acquire_database(*slice->database);
              const auto report = maintenance::check_local_data(*guard);
              if (!report) failure = report.error();
              return report.has_value();
            })(error);
          },
      .baseline =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_of(bench, error);
            if (!slice) return std::nullopt;
            const auto checks = timed([slice](std::string& failure) {
              sqlite3* plain = nullptr;
              const std::string path = (slice->data / "vezivud.sqlite3").string();
              bool ran = sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
              for (const char* pragma : {"PRAGMA integrity_check", "PRAGMA foreign_key_check"}) {
                sqlite3_stmt* statement = nullptr;
                ran = ran && sqlite3_prepare_v2(plain, pragma, -1, &statement, nullptr) == SQLITE_OK;
                while (ran && sqlite3_step(statement) == SQLITE_ROW) {}
                sqlite3_finalize(statement);
              }
              if (!ran) failure = sqlite3_errmsg(plain);
              sqlite3_close_v2(plain);
              return ran;
            })(error);
            const auto hashes = program_time(
                {{"sh", "-c", "find \"$0\" -type f -exec sha256sum {} + > /dev/null", (slice->data / "inspection-media").string()}})(
                error);
            if (!checks || !hashes) return std::nullopt;
            return *checks + *hashes;
          },
      .runs = 3,
  });
  // With a restore prepared: closing for recovery looks for the marker under the lock (the
  // baseline: one lstat of it); cancelling reads and checks the plan, then archives it (the
  // baseline: the same file read and parsed as JSON, renamed and its folder flushed).
  bench.add({
      .name = "maintenance/close_for_recovery (restore prepared) vs lstat of the marker",
      .goal = Goal::within_ms(50),
      .measured =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice || !plant_pending_marker(*slice, error)) return std::nullopt;
            const auto ms = timed([slice](std::string& failure) {
              const auto closed = maintenance::close_for_recovery(nullptr, *slice->database);
              if (!closed) failure = closed.error();
              return closed.has_value();
            })(error);
            if (!drop_pending_marker(*slice, error)) return std::nullopt;
            return ms;
          },
      .baseline =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice || !plant_pending_marker(*slice, error)) return std::nullopt;
            const auto ms = timed([slice](std::string&) {
              struct stat status {};
              return ::lstat((slice->data / maintenance::kRestorePendingMarker).c_str(), &status) == 0;
            })(error);
            if (!drop_pending_marker(*slice, error)) return std::nullopt;
            return ms;
          },
  });
  bench.add({
      .name = "maintenance/cancel_restore_preparation vs reading, parsing and renaming the marker",
      .goal = Goal::ratio_at_most(2),
      .measured =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice || !plant_pending_marker(*slice, error)) return std::nullopt;
            return timed([slice](std::string& failure) {
              auto guard = db::acquire_database(*slice->database);
              const auto cancelled = maintenance::cancel_pending_restore(*guard, kIdentifier);
              if (!cancelled) failure = cancelled.error();
              return cancelled.has_value();
            })(error);
          },
      .baseline =
          [&bench](std::string& error) -> std::optional<double> {
            Slice* slice = slice_with_set(bench, error);
            if (!slice || !plant_pending_marker(*slice, error)) return std::nullopt;
            return timed([slice](std::string& failure) {
              const fs::path marker = slice->data / maintenance::kRestorePendingMarker;
              std::ifstream file(marker, std::ios::binary);
              const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
              const auto plan = nlohmann::json::parse(text, nullptr, false);
              const fs::path archived = slice->data / (".restore-bench-" + new_record_id() + ".json");
              const int folder = ::open(slice->data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
              const bool done = !plan.is_discarded() && ::rename(marker.c_str(), archived.c_str()) == 0 &&
                                folder >= 0 && ::fsync(folder) == 0;
              if (folder >= 0) ::close(folder);
              if (!done) failure = "the marker could not be read, parsed and renamed";
              return done;
            })(error);
          },
  });
}

}  // namespace velno::bench
