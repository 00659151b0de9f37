// The order of the generator's phases, the workshop's shared helpers, the photo files and the
// cache of the full workshop (see generator.hpp).
#include "workshop/generator.hpp"

#include <sys/mman.h>
#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "db/database.hpp"
#include "db/lock.hpp"
#include "workshop/command_caller.hpp"
#include "workshop/photos.hpp"
#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace fs = std::filesystem;

std::int64_t World::count(std::int64_t full, std::int64_t minimum) const {
  return std::max(minimum, static_cast<std::int64_t>(std::llround(static_cast<double>(full) * scale.factor)));
}

std::size_t World::vehicle_on(std::int64_t day, Random& random) const {
  const auto registered = std::ranges::upper_bound(vehicles, day, {}, &Vehicle::created_day) - vehicles.begin();
  return static_cast<std::size_t>(random.below(std::max<std::int64_t>(1, registered)));
}

const Employee& World::employee_on(std::int64_t day, Random& random) const {
  for (int tries = 0; tries < 64; ++tries) {
    const auto& e = employees[static_cast<std::size_t>(random.below(static_cast<std::int64_t>(employees.size())))];
    if (e.hired_day <= day && day < e.left_day) return e;
  }
  for (const auto& e : employees) {
    if (e.hired_day <= day && day < e.left_day) return e;
  }
  return employees.front();  // hired on the first day, never left (every fourth employee)
}

LocalMoment World::working_moment(std::int64_t day, Random& random) {
  return {day, 8 * 60 + random.below(600), static_cast<int>(random.below(60'000))};
}

std::int64_t World::spread_day(std::int64_t n, std::int64_t total) {
  // Twice as much work at the end of the ten years as at their start: density 1 + x over x in
  // [0, 1), whose inverse distribution is sqrt(1 + 3f) - 1.
  const double f = (static_cast<double>(n) + 0.5) / static_cast<double>(total);
  auto day = kFirstDay + static_cast<std::int64_t>((std::sqrt(1 + 3 * f) - 1) * static_cast<double>(kHistoryDays - 1));
  if ((day + 4) % 7 == 0) --day;  // closed on Sundays
  return day;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::int64_t ledger_balance_violations(sqlite3* db) {
  Statement count(db,
                  "SELECT count(*) FROM (SELECT a.allow_negative AS negative_allowed, "
                  "sum(e.signed_cents) OVER (PARTITION BY e.account_id ORDER BY e.rowid) AS balance "
                  "FROM finance_entries e JOIN finance_accounts a ON a.id = e.account_id) "
                  "WHERE (negative_allowed = 0 AND balance < 0) OR abs(balance) > 9000000000000");
  return count.integer();
}

namespace {

constexpr auto kBalanceGuardWhileWriting =
    "CREATE TRIGGER finance_balance_guard\n"
    "BEFORE INSERT ON finance_entries\n"
    "WHEN NOT EXISTS (\n"
    "    SELECT 1 FROM finance_accounts a WHERE a.id = NEW.account_id AND a.archived_at IS NULL)\n"
    "BEGIN\n"
    "  SELECT RAISE(ABORT, 'finance_account_balance_or_archived');\n"
    "END";

// Replaces the stored text of the balance guard in place (its row, and so the order of the
// table's triggers, stays), and makes the connection read the schema again.
void set_balance_guard_text(sqlite3* db, const std::string& text) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
  exec(db, "PRAGMA writable_schema=ON");
  Statement update(db, "UPDATE sqlite_schema SET sql=?1 WHERE type='trigger' AND name='finance_balance_guard'");
  update.run(text);
  Statement version(db, "PRAGMA schema_version");
  const auto current = version.integer();
  exec(db, "PRAGMA schema_version=" + std::to_string(current + 1));
  exec(db, "PRAGMA writable_schema=OFF");
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

std::string stored_balance_guard(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE type='trigger' AND name='finance_balance_guard'", -1,
                     &statement, nullptr);
  std::string text;
  if (sqlite3_step(statement) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  if (text.empty()) throw GenerationFailed("finance_balance_guard not found");
  return text;
}

// Runs one phase in its own transaction and reports its time on standard error.
template <typename Phase>
void run_phase(World& world, const char* name, Phase phase) {
  const auto start = std::chrono::steady_clock::now();
  exec(world.db, "BEGIN IMMEDIATE");
  phase(world);
  exec(world.db, "COMMIT");
  if (world.scale.factor >= 0.1) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "  %-16s %6.1f s\n", name, took.count());
  }
}

// The wizard's completion on the first day, as the page sends it: the workshop's identity, its
// specialties and preferences (a multiservice workshop with services of its own).
constexpr auto kPersonalization = R"({"input":{"expected_version":1,"action":"complete","step":5,"draft":{)"
    R"("workshop":{"name":"Auto Center São Jorge","phone":"(11) 3456-7890",)"
    R"("email":"contato@autocentersaojorge.com.br",)"
    R"("address":"Avenida Jabaquara, 1520 - Saúde, São Paulo - SP, CEP 04046-300","logo":null},)"
    R"("specialties":["mechanical","engine","brakes","electrical","ac","bodywork","paint","tires","maintenance"],)"
    R"("settings":{"profile":"multiservice","services":[)"
    R"({"id":"custom-3f6d2a1c-8b4e-4c7a-9e2f-1a5b7c9d0e31","category":"custom",)"
    R"("description":"Instalação de engate e acessórios","category_label":"Acessórios"},)"
    R"({"id":"custom-7a2e9c4b-1d3f-4b8a-a6c5-2e4f6a8b0c42","category":"paint",)"
    R"("description":"Polimento técnico e vitrificação","category_label":""}],)"
    R"("favorite_ids":["service-022","service-020","service-008","service-011",)"
    R"("custom-7a2e9c4b-1d3f-4b8a-a6c5-2e4f6a8b0c42"],"home":"overview",)"
    R"("shortcuts":["service_orders","agenda","estimates","inspections","customers","finance"],)"
    R"("highlights":["mechanical","bodywork","paint"],"checklist":"general","map_first":false}}}})";

// Stores the personalization with save_personalization itself, through the dispatcher, on the
// freshly created file (which the command's open creates and migrates). Throws
// GenerationFailed with the command's sentence when it refuses.
void personalize(const fs::path& database) {
  CommandCaller caller(database);
  const auto answer = caller.call("save_personalization", kPersonalization);
  if (!answer.resolved) throw GenerationFailed("save_personalization: " + answer.text);
}

// Values that the migrations and the personalization command write from the clock or at
// random, fixed so that a second run writes the same bytes.
void fix_first_run_marks(World& world) {
  exec(world.db,
       "UPDATE app_maintenance SET installation_id='9d3f6c2a-5b1e-4f7a-8c0d-2e4b6a8c0f13' WHERE id=1;"
       "UPDATE workshop SET updated_at='2016-03-01T11:28:00.000Z' WHERE id=1;"
       "UPDATE app_personalization SET completed_at='2016-03-01T11:30:00.000Z', "
       "updated_at='2016-03-01T11:30:00.000Z' WHERE id=1;");
}

void write_all(World& world) {
  run_phase(world, "registers", generate_registers);
  run_phase(world, "inspections", generate_inspections);
  run_phase(world, "estimates", generate_estimates);
  run_phase(world, "service orders", generate_service_orders);
  run_phase(world, "inventory", generate_inventory);
  run_phase(world, "agenda", generate_agenda);
  run_phase(world, "closing orders", close_service_orders);
  std::string balance_guard;
  if (world.scale.prove_balances_after) {
    balance_guard = stored_balance_guard(world.db);
    set_balance_guard_text(world.db, kBalanceGuardWhileWriting);
  }
  run_phase(world, "finance", generate_finance);
  if (world.scale.prove_balances_after) {
    if (const auto bad = ledger_balance_violations(world.db); bad != 0)
      throw GenerationFailed(std::to_string(bad) + " ledger entries break the balance rule");
    set_balance_guard_text(world.db, balance_guard);
  }
  run_phase(world, "archiving", archive_registers);
  run_phase(world, "first-run marks", fix_first_run_marks);
}

}  // namespace

std::expected<GeneratedWorkshop, std::string> generate_workshop(const fs::path& folder, WorkshopScale scale) {
  const auto start = std::chrono::steady_clock::now();
  GeneratedWorkshop generated{folder / "vezivud.sqlite3", folder / "inspection-media"};
  std::error_code error;
  fs::create_directories(folder, error);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(generated.database.string() + suffix, error);
  fs::remove_all(generated.media, error);
  fs::create_directories(generated.media, error);
  if (error) return std::unexpected("cannot prepare " + folder.string() + ": " + error.message());

  try {
    personalize(generated.database);
  } catch (const std::exception& failure) {
    return std::unexpected(failure.what());
  }
  auto database = db::open_database(generated.database);
  if (!database) return std::unexpected(database.error());
  try {
    auto guard = db::lock_database(*database);
    if (!guard) return std::unexpected(guard.error());
    World world{.db = guard->connection(), .scale = scale, .media_folder = generated.media};
    // Only while generating: nothing here needs to survive a crash, and the whole file fits
    // in memory.
    sqlite3_db_config(world.db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 4096, 2000);
    exec(world.db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA cache_size=-6000000; PRAGMA temp_store=MEMORY");
    PhotoWriter photos(generated.media);
    world.photos = &photos;
    write_all(world);
    photos.finish();
    exec(world.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL");
  } catch (const std::exception& failure) {
    return std::unexpected(failure.what());
  }
  generated.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return generated;
}

void prepare_generating_process(double factor) {
  // Room for every page of the workshop (1.25 M at scale 1, its indexes included): the engine
  // links every slot up front, so the region is mapped in huge pages.
  int header = 0;
  sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header);
  const std::size_t slot = (4096 + static_cast<std::size_t>(header) + 15) / 16 * 16;
  const auto slots = static_cast<std::size_t>(std::max(20'000.0, factor * 1'250'000));
  void* region = mmap(nullptr, slot * slots, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return;
  madvise(region, slot * slots, MADV_HUGEPAGE);
  sqlite3_config(SQLITE_CONFIG_PAGECACHE, region, static_cast<int>(slot), static_cast<int>(slots));
}

fs::path full_workshop_folder(const fs::path& cache_root) {
  return cache_root / ("workshop-v" + std::to_string(kGeneratorVersion));
}

std::expected<fs::path, std::string> cached_full_workshop(const fs::path& cache_root) {
  const auto folder = full_workshop_folder(cache_root);
  if (fs::exists(folder / "vezivud.sqlite3")) return folder;
  const auto building = cache_root / ("workshop-v" + std::to_string(kGeneratorVersion) + ".building");
  std::error_code ignored;
  fs::remove_all(building, ignored);
  std::fprintf(stderr, "Generating the ten-year workshop into %s (once per generator version)…\n", folder.c_str());
  auto generated = generate_workshop(building, {.factor = 1.0, .prove_balances_after = true});
  if (!generated) return std::unexpected(generated.error());
  std::fprintf(stderr, "Generated in %.1f s (%.0f MB).\n", generated->seconds,
               static_cast<double>(fs::file_size(generated->database)) / 1e6);
  {
    std::ofstream note(building / "generation.txt");
    note << "seconds " << generated->seconds << "\nbytes " << fs::file_size(generated->database) << "\n";
  }
  fs::rename(building, folder, ignored);
  if (ignored) return std::unexpected("cannot move the workshop into " + folder.string() + ": " + ignored.message());
  return folder;
}

}  // namespace velno::workshop
