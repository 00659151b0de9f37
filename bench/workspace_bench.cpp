// load_workspace over a large register: 50,000 customers and 60,000 vehicles (a third of the
// customers with two vehicles, some archived). Goal: the whole answer, JSON text included, in
// under 150 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "db/database.hpp"
#include "db/lock.hpp"
#include "registers/workspace.hpp"

namespace {

// Vehicle n belongs to customer n % kCustomers, so vehicles 50,000 to 59,999 wrap round to
// customers 0 to 9,999, and each of those customers owns two vehicles.
constexpr int kCustomers = 50'000;
constexpr int kVehicles = 60'000;

const char* const kFirstNames[] = {"Ana", "Bruno", "Carla", "Diego", "Érica", "Fábio", "Gabriela", "Heitor", "Íris", "João",
                                   "Karina", "Lucas", "Marta", "Nelson", "Otávio", "Paula", "Quésia", "Rafael", "Sônia", "Tiago"};
const char* const kLastNames[] = {"Silva", "Souza", "Oliveira", "Santos", "Pereira", "Lima", "Carvalho", "Ferreira",
                                  "Rodrigues", "Almeida", "Gonçalves", "Araújo"};

// The same n appears twice: as 8 hex digits in the first group and as 11 decimal digits after a
// kind letter ('c' for customers, 'd' for any other kind). For example, uuid_for('v', 255) gives
// "000000ff-0000-4000-8000-d00000000255", which is 36 characters and fits the 40-byte buffer.
std::string uuid_for(char kind, int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%c%011d", n, kind == 'c' ? 'c' : 'd', n);
  return text;
}

// A failed statement is only printed, and filling carries on.
void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
}

// Fills the register in one transaction with realistic texts.
void fill(sqlite3* db) {
  // The fixed seed makes names and phone prefixes the same on every run, so answer sizes compare
  // across runs.
  std::mt19937 random(42);
  exec(db, "BEGIN");
  sqlite3_stmt* customer = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO customers(id,name,document,phone,email,address,notes,created_at,updated_at) "
                         "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?8)", -1, &customer, nullptr);
  for (int n = 0; n < kCustomers; ++n) {
    const std::string id = uuid_for('c', n);
    // The three draws use moduli that match the array sizes, 20 and 12.
    const std::string name = std::string(kFirstNames[random() % 20]) + " " + kLastNames[random() % 12] + " " +
                             kLastNames[random() % 12];
    char document[16], phone[24], created[32];
    std::snprintf(document, sizeof document, "%011d", n);
    std::snprintf(phone, sizeof phone, "(11) 9%04d-%04d", static_cast<int>(random() % 10000), n % 10000);
    // The day is kept to 1..28 so the date is valid in every month.
    std::snprintf(created, sizeof created, "2024-%02d-%02dT10:00:00.000Z", 1 + n % 12, 1 + n % 28);
    const std::string email = "cliente" + std::to_string(n) + "@exemplo.com.br";
    const std::string address = "Rua das Oficinas, " + std::to_string(n) + " - Centro, São Paulo - SP";
    sqlite3_bind_text(customer, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(customer, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(customer, 3, n % 5 == 0 ? "" : document, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(customer, 4, phone, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(customer, 5, email.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(customer, 6, address.c_str(), -1, SQLITE_TRANSIENT);
    // Every seventh customer (n % 7 == 0) gets the note, and the rest get an empty text.
    sqlite3_bind_text(customer, 7, n % 7 == 0 ? "Cliente desde a inauguração; prefere contato por WhatsApp." : "", -1,
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(customer, 8, created, -1, SQLITE_TRANSIENT);
    sqlite3_step(customer);
    // The statement is reset so it can run again, and all eight parameters are bound afresh on
    // each pass.
    sqlite3_reset(customer);
  }
  sqlite3_finalize(customer);

  sqlite3_stmt* vehicle = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO vehicles(id,customer_id,plate,brand,model,year,color,notes,created_at,updated_at) "
                         "VALUES(?1,?2,?3,?4,?5,?6,?7,'',?8,?8)", -1, &vehicle, nullptr);
  const char* const brands[] = {"Fiat", "Volkswagen", "Chevrolet", "Toyota", "Honda", "Hyundai"};
  const char* const models[] = {"Uno", "Gol", "Onix", "Corolla", "Civic", "HB20"};
  for (int n = 0; n < kVehicles; ++n) {
    const std::string id = uuid_for('v', n);
    const std::string owner = uuid_for('c', n % kCustomers);
    char plate[8], created[32];
    // The first three letters come from n in base 26, then the digit n % 10, a fourth letter from
    // n / 17576, and two digits of n % 100. For example, n = 27 gives "BBA7A27", seven characters
    // plus the NUL in plate[8].
    std::snprintf(plate, sizeof plate, "%c%c%c%d%c%02d", 'A' + n % 26, 'A' + (n / 26) % 26, 'A' + (n / 676) % 26,
                  n % 10, 'A' + (n / 17576) % 26, n % 100);
    std::snprintf(created, sizeof created, "2025-%02d-%02dT%02d:%02d:00.000Z", 1 + n % 12, 1 + n % 28, n % 24, n % 60);
    sqlite3_bind_text(vehicle, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(vehicle, 2, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(vehicle, 3, plate, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(vehicle, 4, brands[n % 6], -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(vehicle, 5, models[n % 6], -1, SQLITE_TRANSIENT);
    // Every ninth vehicle has a NULL year, and the others get 1995 to 2024.
    if (n % 9 == 0) sqlite3_bind_null(vehicle, 6);
    else sqlite3_bind_int(vehicle, 6, 1995 + n % 30);
    sqlite3_bind_text(vehicle, 7, n % 3 == 0 ? "Prata" : "Branco", -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(vehicle, 8, created, -1, SQLITE_TRANSIENT);
    // A failed insert is reported with its index and the loop continues.
    if (sqlite3_step(vehicle) != SQLITE_DONE) std::fprintf(stderr, "vehicle %d: %s\n", n, sqlite3_errmsg(db));
    sqlite3_reset(vehicle);
  }
  sqlite3_finalize(vehicle);
  // Every tenth row by rowid is archived, with archived_at copied from created_at.
  exec(db, "UPDATE vehicles SET archived_at=created_at WHERE rowid % 10 = 0");
  exec(db, "COMMIT");
}

struct LargeWorkspace {
  LargeWorkspace() {
    // The process id in the folder name keeps runs started at the same time on separate files.
    folder = std::filesystem::temp_directory_path() / ("velno-workspace-bench-" + std::to_string(::getpid()));
    // This clears any folder left behind by an earlier process with the same id.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto opened = velno::db::open_database(folder / "vezivud.sqlite3");
    if (!opened) {
      std::fprintf(stderr, "%s\n", opened.error().c_str());
      // Without a database there is nothing to measure, so the run stops.
      std::abort();
    }
    database = std::make_unique<velno::db::Database>(std::move(*opened));
    // The guard is local, so the lock is held while filling and released when the constructor
    // ends.
    auto guard = velno::db::lock_database(*database);
    fill(guard->connection());
  }
  ~LargeWorkspace() {
    // The database is closed before its folder is removed.
    database.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::unique_ptr<velno::db::Database> database;
};

LargeWorkspace& workspace() {
  // The function-local static is built on the first call, which comes before the timed loop, and
  // is destroyed at exit.
  static LargeWorkspace instance;
  return instance;
}

// What the page waits for: the value written as the JSON text of the answer.
void BM_LoadWorkspaceAnswer(benchmark::State& state) {
  // The lock is taken once, outside the loop, so each iteration times only load_workspace.
  auto guard = velno::db::lock_database(*workspace().database);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto answer = velno::registers::load_workspace(*guard);
    // On failure the iteration is marked as skipped, and bytes keeps the size from the last
    // successful answer.
    if (!answer) state.SkipWithError(answer.error().c_str());
    else bytes = answer->text.size();
    // This keeps the answer from being optimized away.
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
// Results are reported in milliseconds, from at least two seconds of iterations.
BENCHMARK(BM_LoadWorkspaceAnswer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
