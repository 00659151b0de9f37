// Test harness for the schema (see schema_db.hpp).
#include "support/schema_db.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

#include "common/embedded_file.hpp"

namespace velno::test {

// Runs every statement of `sql` in order until one fails. Statements already run before the
// failure stay applied. The extended code is what `EXPECT_ABORT` compares against the
// trigger-constraint code.
ExecResult try_exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  ExecResult result;
  if (rc != SQLITE_OK) {
    result.extended_code = sqlite3_extended_errcode(db);
    // The text that `sqlite3_exec` gives is preferred, and the connection's last message is the
    // fallback. `sqlite3_free` below accepts null.
    result.message = error ? error : sqlite3_errmsg(db);
  }
  sqlite3_free(error);
  return result;
}

SchemaDb::SchemaDb(int version) {
  // The process id plus a per-process counter gives each instance its own folder, even when test
  // processes run in parallel.
  static std::atomic<int> counter{0};
  folder_ = std::filesystem::temp_directory_path() /
            ("velno-schema-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears any leftover folder from an earlier run that used the same pid and counter.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
  file_ = folder_ / "vezivud.sqlite3";
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file_;
    return;
  }
  sqlite3_extended_result_codes(db_, 1);
  // Foreign keys are a per-connection setting, so they must be set on this connection before any
  // migration runs.
  exec("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL;");
  migrate(0, version);
}

SchemaDb::~SchemaDb() {
  sqlite3_close_v2(db_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void SchemaDb::exec(const std::string& sql) {
  const auto result = try_exec(db_, sql);
  EXPECT_EQ(result.extended_code, SQLITE_OK) << sql << " -> " << result.message;
}

void SchemaDb::migrate(int from, int to) {
  const auto scripts = embedded::migrations();
  ASSERT_LE(static_cast<std::size_t>(to), scripts.size()) << "migration " << to << " is missing";
  for (int n = from + 1; n <= to; ++n) {
    const auto& script = scripts[static_cast<std::size_t>(n - 1)];
    const auto result = try_exec(db_, std::string(script.bytes));
    ASSERT_EQ(result.extended_code, SQLITE_OK) << script.name << ": " << result.message;
    // The version is raised after each script. If a later script fails, `ASSERT_EQ` returns early
    // and `user_version` stays at the last script that applied.
    exec("PRAGMA user_version=" + std::to_string(n));
  }
}

std::string SchemaDb::scalar(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  std::string value;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << " -> " << sqlite3_errmsg(db_);
    return value;
  }
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    if (const auto* text = sqlite3_column_text(statement, 0)) value = reinterpret_cast<const char*>(text);
  } else if (rc != SQLITE_DONE) {
    ADD_FAILURE() << sql << " -> " << sqlite3_errmsg(db_);
  }
  sqlite3_finalize(statement);
  return value;
}

long long SchemaDb::count(const std::string& sql) {
  const auto text = scalar(sql);
  // No row or NULL counts as 0. Text that is not a number makes `std::stoll` throw.
  return text.empty() ? 0 : std::stoll(text);
}

}  // namespace velno::test
