// Start-up time: from starting the process to the first answered command of the page, on a
// data folder whose database holds 1 GB. The browser test host runs the same start-up as the
// desktop (context, guards, data folder, database open and migration check, states) without
// needing a display, so it stands in for the window here.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "db/database.hpp"
#include "db/lock.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDatabaseBytes = 1ull << 30;
constexpr std::uint64_t kDiskNeeded = 3ull << 30;  // the file, its write-ahead log and headroom

fs::path test_host() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/testhost/velno-testhost"; }

// A workshop after years of work: 20,000 customers in the registers, and the rest of the
// gigabyte in an event log (inventory events of one employee, 1.5 KB of detail each), the
// part of a database that grows without bound and that start-up must not read.
constexpr int kCustomers = 20000;

// Runs `insert` once per row until `stop` says so; commits every 20,000 rows. Answers an empty
// text, or the engine's message.
template <typename Bind, typename Stop>
std::string fill(sqlite3* db, const char* sql, Bind bind, Stop stop) {
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  std::string failure;
  for (std::uint64_t row = 0;; ++row) {
    bind(insert, row);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      failure = sqlite3_errmsg(db);
      break;
    }
    sqlite3_reset(insert);
    if ((row + 1) % 20000 == 0) {
      sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
      if (stop(row + 1)) break;
    }
  }
  sqlite3_exec(db, failure.empty() ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  return failure;
}

// Builds the database above until the file reaches `bytes`. Answers an empty text, or why the
// database could not be built.
std::string build_large_database(const fs::path& file, std::uint64_t bytes) {
  auto database = velno::db::open_database(file);
  if (!database) return database.error();
  auto guard = velno::db::lock_database(*database);
  if (!guard) return guard.error();
  sqlite3* db = guard->connection();
  std::mt19937_64 random(17);
  const auto text = [&](std::size_t length) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz     ";
    std::string out(length, ' ');
    for (auto& c : out) c = kLetters[random() % (sizeof kLetters - 1)];
    return out;
  };
  const auto bind_text = [](sqlite3_stmt* statement, int index, const std::string& value) {
    sqlite3_bind_text(statement, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  };
  const auto uuid = [](std::uint64_t kind, std::uint64_t row) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-%04llx-4000-8000-%012llx", static_cast<unsigned long long>(kind),
                  static_cast<unsigned long long>(row));
    return std::string(id);
  };
  if (sqlite3_exec(db, "INSERT INTO employees (id, name) VALUES ('00000000-0000-4000-8000-000000000001', 'Ana')",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    return sqlite3_errmsg(db);
  }
  auto failed = fill(
      db, "INSERT INTO customers (id, name, document, phone, email, address, notes) VALUES (?1,?2,?3,?4,?5,?6,?7)",
      [&](sqlite3_stmt* insert, std::uint64_t row) {
        bind_text(insert, 1, uuid(1, row));
        bind_text(insert, 2, "Cliente " + std::to_string(row) + " " + text(20));
        bind_text(insert, 3, std::to_string(10000000000ull + row));
        bind_text(insert, 4, "(11) 9" + std::to_string(10000000 + row % 89999999));
        bind_text(insert, 5, "cliente" + std::to_string(row) + "@exemplo.com.br");
        bind_text(insert, 6, "Rua " + text(60) + ", " + std::to_string(row % 5000));
        bind_text(insert, 7, text(80));
      },
      [](std::uint64_t rows) { return rows >= kCustomers; });
  if (!failed.empty()) return failed;
  failed = fill(
      db,
      "INSERT INTO inventory_events (id, request_id, command, entity_id, action, detail, employee_id, "
      "employee_name) VALUES (?1, ?2, '{}', ?3, 'adjust_stock', json_object('note', ?4), "
      "'00000000-0000-4000-8000-000000000001', 'Ana')",
      [&](sqlite3_stmt* insert, std::uint64_t row) {
        bind_text(insert, 1, uuid(2, row));
        bind_text(insert, 2, uuid(3, row));
        bind_text(insert, 3, uuid(4, row % 5000));
        bind_text(insert, 4, text(1500));
      },
      [&](std::uint64_t) {
        std::error_code error;
        return fs::file_size(file, error) + fs::file_size(file.string() + "-wal", error) >= bytes;
      });
  if (!failed.empty()) return failed;
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  return {};
}

// Starts the host on `folder`, waits for its first answer to `command`, stops it. Answers false
// when the host did not start or did not answer.
bool start_and_first_answer(const fs::path& folder, const char* command) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string host = test_host().string();
  const std::string data = folder.string();
  char* argv[] = {const_cast<char*>(host.c_str()), const_cast<char*>("--data"), const_cast<char*>(data.c_str()),
                  nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, host.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  bool answered = false;
  const auto colon = line.rfind(':');
  if (line.starts_with("listening on ") && colon != std::string::npos) {
    const int port = std::atoi(line.c_str() + colon + 1);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string origin = "127.0.0.1:" + std::to_string(port);
      const std::string request = std::string("POST /ipc/") + command + " HTTP/1.1\r\nHost: " + origin +
                                  "\r\nOrigin: http://" + origin + "\r\nContent-Length: 2\r\n\r\n{}";
      answered = send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size());
      char reply[256];
      answered = answered && recv(fd, reply, sizeof reply, 0) > 0;
    }
    close(fd);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return answered;
}

void BM_StartToFirstAnswer(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / "velno-bench-startup";
  struct statvfs disk {};
  if (statvfs(fs::temp_directory_path().c_str(), &disk) != 0 ||
      static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < kDiskNeeded) {
    state.SkipWithError("not enough free disk for a 1 GB database");
    return;
  }
  fs::remove_all(folder);
  fs::create_directories(folder);
  if (const auto failed = build_large_database(folder / "vezivud.sqlite3", kDatabaseBytes); !failed.empty()) {
    fs::remove_all(folder);
    state.SkipWithError(("could not build the database: " + failed).c_str());
    return;
  }
  for (auto _ : state) {
    if (!start_and_first_answer(folder, "load_workspace")) {
      state.SkipWithError("the test host did not answer");
      break;
    }
  }
  state.counters["database_bytes"] = static_cast<double>(fs::file_size(folder / "vezivud.sqlite3"));
  fs::remove_all(folder);
}
BENCHMARK(BM_StartToFirstAnswer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
