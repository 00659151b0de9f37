// Test harness for the schema: a fresh database at any migration version, and checks that
// a statement aborts with a given trigger code or fails with a given extended result code.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace velno::test {

class SchemaDb {
 public:
  // A new database file in a fresh temporary folder with foreign keys on and the first
  // `version` migration scripts applied raw (no open_database), user_version set to match.
  explicit SchemaDb(int version = 17);
  ~SchemaDb();
  SchemaDb(const SchemaDb&) = delete;
  SchemaDb& operator=(const SchemaDb&) = delete;

  sqlite3* handle() const { return db_; }
  const std::filesystem::path& path() const { return file_; }

  // Runs SQL that must succeed; a failure fails the current test with the engine's text.
  void exec(const std::string& sql);
  // Applies migration scripts from+1 .. to (1-based, inclusive) and sets user_version.
  void migrate(int from, int to);
  // First column of the first row as text ("" when no row or NULL).
  std::string scalar(const std::string& sql);
  long long count(const std::string& sql);

 private:
  std::filesystem::path folder_;
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
};

// Result of running one batch: the extended code and the message ("" on success).
struct ExecResult {
  int extended_code = SQLITE_OK;
  std::string message;
};
ExecResult try_exec(sqlite3* db, const std::string& sql);

}  // namespace velno::test

// Asserts that `sql` fails and that the whole error message equals the trigger code.
#define EXPECT_ABORT(db, sql, code)                                              \
  do {                                                                           \
    const auto velno_result_ = ::velno::test::try_exec((db).handle(), (sql));    \
    EXPECT_EQ(velno_result_.extended_code, SQLITE_CONSTRAINT_TRIGGER) << (sql);  \
    EXPECT_EQ(velno_result_.message, (code)) << (sql);                           \
  } while (0)

// Asserts that `sql` fails with the given extended result code.
#define EXPECT_EXT_CODE(db, sql, ext)                                                       \
  do {                                                                                      \
    const auto velno_result_ = ::velno::test::try_exec((db).handle(), (sql));               \
    EXPECT_EQ(velno_result_.extended_code, (ext)) << (sql) << " -> " << velno_result_.message; \
  } while (0)
