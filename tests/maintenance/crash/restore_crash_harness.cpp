// The restore crash harness: kills a child process at every crash point of backup, preparation
// and start-up apply, and at random moments with SIGKILL, then checks what is left and what the
// next two starts do:
//   - the live data are unchanged until the restore's copy commits;
//   - a backup set in the safety folder has a manifest only when it is complete and valid;
//   - the next start completes (live data equal to the set, completion record, marker archived)
//     or, with nothing pending, changes nothing but removing the copies a killed process left;
//     no copy of the restore outlives the start; the start after that changes nothing.
// Usage: restore_crash_harness [--random N] [--seed S]; prints the kills and states checked and
// exits 1 at the first broken invariant.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "db/database.hpp"
#include "db/lock.hpp"
#include "maintenance/apply_restore.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/prepare_restore.hpp"
#include "maintenance/restore_marker.hpp"
#include "maintenance/live_data.hpp"
#include "maintenance/sha256.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velno;

constexpr auto kIdentifier = "com.velnodigital.vezivud";
constexpr auto kPhotoA = "1b4e28ba-2fa1-4d2e-883f-0016d3cca427";
constexpr auto kPhotoB = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";

int kills = 0;
int states = 0;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "restore_crash_harness: %s\n", what.c_str());
  std::exit(1);
}

void require(bool condition, const std::string& what) {
  if (!condition) fail(what);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void exec(sqlite3* connection, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    fail(sql + ": " + (message ? message : ""));
  }
}

void add_photo(sqlite3* connection, const fs::path& media, const std::string& id) {
  exec(connection, test::photo_row_sql(id));
  test::write_photo_files(media, id);
}

// Whether `path` lies in a copy a restore keeps in the data folder (staging or exchange).
bool restore_copy(const std::string& path) {
  return path.find("/.maintenance-") != std::string::npos || path.find("/.media-") != std::string::npos;
}

// One round's installation: the set holds customer Maria and photo A; the live data then got
// customer Depois and photo B.
struct Round {
  fs::path root;
  fs::path data() const { return root / "dados"; }
  fs::path live() const { return data() / "vezivud.sqlite3"; }
  fs::path media() const { return data() / "inspection-media"; }
  fs::path sets() const { return root / "conjuntos"; }
  fs::path safety() const { return root / "seguranca"; }
  fs::path set;

  explicit Round(const fs::path& where) : root(where) {
    fs::remove_all(root);
    fs::create_directories(data());
    fs::create_directories(sets());
    fs::create_directories(safety());
    auto opened = db::open_database(live());
    if (!opened) fail(opened.error());
    auto guard = db::acquire_database(*opened);
    add_photo(guard->connection(), media(), kPhotoA);
    const auto made = maintenance::create_complete_backup(*guard, sets(), {kIdentifier, "1.0.2", std::nullopt});
    if (!made) fail(made.error());
    set = made->directory;
    exec(guard->connection(), "INSERT INTO customers (id, name) VALUES ('c2', 'Depois')");
    add_photo(guard->connection(), media(), kPhotoB);
  }

  std::string customers() const { return test::customer_names(live()); }
  std::string photos() const {
    std::string names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(media(), error)) names += entry.path().filename().string() + ";";
    return names;
  }
  // The data folder's entries with their digests, SQLite's sidecars of the live file excepted,
  // and without the copies of a restore when `copies` is false.
  std::map<std::string, std::string> listing(bool copies = true) const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = entry.path().string();
      if (name.ends_with("-shm") || name.ends_with("-wal")) continue;
      if (!copies && restore_copy(name)) continue;
      found[name] = entry.is_regular_file() ? maintenance::sha256_hex(read_bytes(entry.path())) : "";
    }
    return found;
  }

  void prepare() const {
    auto opened = db::open_database(live());
    if (!opened) fail(opened.error());
    opened->set_restore_pending_check(maintenance::is_restore_pending);
    auto guard = db::acquire_database(*opened);
    const auto status =
        maintenance::prepare_restore_backup(*guard, {set, safety(), kIdentifier, "1.0.2", std::nullopt, false});
    if (!status) fail("preparation: " + status.error());
  }
  std::expected<bool, std::string> start() const { return maintenance::apply_pending_restore(data(), kIdentifier); }
};

// Runs `work` in a child; with `crash_at` the child's crash point of that name kills it, with
// `kill_after` the parent kills it then. Answers whether the child was killed.
bool run_child(const std::function<void()>& work, const char* crash_at, std::chrono::microseconds kill_after = {}) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) fail("fork");
  if (child == 0) {
    if (crash_at) ::setenv("VELNO_CRASH_AT", crash_at, 1);
    work();
    std::_Exit(0);
  }
  if (kill_after.count() > 0) {
    std::this_thread::sleep_for(kill_after);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) fail("the child failed");
  const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (killed) ++kills;
  return killed;
}

// Every set in the safety folder either has no manifest or validates entirely.
void check_sets(const Round& round) {
  for (const auto& entry : fs::directory_iterator(round.safety())) {
    if (!fs::exists(entry.path() / "manifesto.json")) continue;
    const auto read = maintenance::read_selected_backup(entry.path(), kIdentifier, round.root);
    require(read.has_value(), "a set with a manifest does not validate: " + (read ? "" : read.error()));
  }
  ++states;
}

// The next start and the one after it, from whatever the kill left.
void check_next_starts(const Round& round) {
  const bool pending = maintenance::is_restore_pending(round.data());
  const bool replaced = round.customers() == "Maria";
  const auto before = round.listing(false);
  const auto applied = round.start();
  require(applied.has_value(), "the next start stopped: " + (applied ? "" : applied.error()));
  if (*applied) {
    require(round.customers() == "Maria", "the restored data differ from the set");
    const std::string photo(kPhotoA);
    const std::string file = photo + ".jpg;", thumbnail = photo + ".thumb.jpg;";
    require(round.photos() == file + thumbnail || round.photos() == thumbnail + file,
            "the restored photos differ from the set: " + round.photos());
    require(!maintenance::is_restore_pending(round.data()), "the marker was not archived");
  } else {
    require(!pending, "a pending restore was not applied");
    require(round.listing(false) == before, "a start with nothing pending changed the data folder");
    require(replaced || round.customers() == "Depois,Maria", "the live data changed without a restore");
  }
  for (const auto& [path, digest] : round.listing()) {
    require(!restore_copy(path), "a copy of the restore outlived the start: " + path);
  }
  ++states;
  const auto settled = round.listing();
  const auto again = round.start();
  require(again.has_value() && !*again, "the start after that did not find the restore complete");
  require(round.listing() == settled, "the start after that changed the data folder");
  ++states;
}

constexpr const char* kPreparePoints[] = {
    "backup.database_copied", "backup.media_copied",   "backup.manifest_written", "prepare.safety_backup",
    "prepare.staged_database", "prepare.staged_media", "prepare.staging_plan",    "prepare.marker",
};
constexpr const char* kApplyPoints[] = {
    "apply.before_copy", "apply.database_copied", "apply.media_before",
    "apply.media_ready", "apply.media_live",      "apply.completion",
};

void prepare_point(const fs::path& where, const char* point) {
  const Round round(where);
  require(run_child([&] { round.prepare(); }, point), std::string("no kill at ") + point);
  require(round.customers() == "Depois,Maria", std::string("live data changed by a killed preparation at ") + point);
  check_sets(round);
  check_next_starts(round);
}

void apply_point(const fs::path& where, const char* point) {
  const Round round(where);
  round.prepare();
  require(run_child([&] { (void)round.start(); }, point), std::string("no kill at ") + point);
  check_next_starts(round);
}

// Kills a preparation and then an application after random delays.
void random_kills(const fs::path& where, std::mt19937& random) {
  const Round round(where);
  std::uniform_int_distribution<int> delay(0, 400'000);
  run_child([&] { round.prepare(); }, nullptr, std::chrono::microseconds(delay(random)));
  if (!maintenance::is_restore_pending(round.data())) {
    require(round.customers() == "Depois,Maria", "live data changed by a killed preparation");
    check_sets(round);
    round.prepare();
  }
  run_child([&] { (void)round.start(); }, nullptr, std::chrono::microseconds(delay(random) / 4));
  check_next_starts(round);
}

}  // namespace

int main(int argc, char** argv) {
  int random_rounds = 4;
  unsigned seed = std::random_device{}();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--random") random_rounds = std::atoi(argv[i + 1]);
    if (option == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
  }
  const fs::path where = fs::temp_directory_path() / ("velno-crash-" + std::to_string(::getpid()));
  for (const char* point : kPreparePoints) prepare_point(where, point);
  for (const char* point : kApplyPoints) apply_point(where, point);
  std::mt19937 random(seed);
  for (int round = 0; round < random_rounds; ++round) random_kills(where, random);
  fs::remove_all(where);
  std::printf("restore_crash_harness: %d kills, %d states checked, 0 failures (seed %u)\n", kills, states, seed);
  return 0;
}
