// Opening and migrating the database file: versions, first-run marks, all-or-nothing
// upgrades, refusals with their sentences, locks held by other programs, connection settings.
#include "db/database.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "common/embedded_file.hpp"
#include "db/lock.hpp"
#include "db_test_support.hpp"
#include "support/schema_db.hpp"

namespace velno::db {
namespace {

using test::RawDb;
using test::StandInScripts;
using test::TempFolder;

// Matches only the lowercase text of a version-4 UUID: the third group must begin with 4 and the
// fourth with 8, 9, a or b.
const std::regex kV4Lower("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

class OpenDatabaseTest : public ::testing::Test {
 protected:
  // The file does not exist until something opens it, so a first open_database here always meets a
  // new file at version 0.
  std::filesystem::path file() const { return folder_.path() / "vezivud.sqlite3"; }

  // Opens `path` with the stand-in scripts and answers the rows of `sql` on the live connection.
  // A refusal answers "refused: " and its sentence.
  std::string open_and_read(const std::filesystem::path& path, const std::string& sql) {
    auto database = open_database(path, scripts_.files());
    if (!database) return "refused: " + database.error();
    auto guard = acquire_database(*database);
    // query_rows joins columns with "|" and rows with ",", so each test compares one whole string
    // such as "17|existing".
    return RawDb::query_rows(guard->connection(), sql);
  }

  // A file at `version` with the first `version` stand-in scripts applied outside open_database.
  void prepare_version(int version) {
    // RawDb creates the file if it is missing. For example, version 6 runs scripts 1 to 6, so
    // `applied` holds 1..6 but neither singleton table exists yet, since scripts 7 and 13 create
    // them.
    RawDb raw(file());
    for (int n = 1; n <= version; ++n) raw.exec(scripts_.sql(n));
    raw.exec("PRAGMA user_version=" + std::to_string(version));
  }

  // Deleted with everything in it when the fixture is destroyed.
  TempFolder folder_;
  StandInScripts scripts_;
};

// A missing file counts as version 0, so all 17 scripts run, the version becomes 17, and the kind
// reads "new" even though script 7's column default is 'existing'.
TEST_F(OpenDatabaseTest, NewFileIsBuiltAndMarkedNew) {
  const auto read =
      open_and_read(file(),
                    "SELECT (SELECT group_concat(n) FROM applied), (SELECT * FROM pragma_user_version),"
                    " (SELECT installation_kind FROM app_personalization),"
                    " (SELECT installation_id FROM app_maintenance)");
  // The bars are escaped because "|" means alternation in a regex; group 1 captures the
  // installation id so that it can be checked against kV4Lower.
  const std::regex row(R"(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\|17\|new\|(.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(read, match, row)) << read;
  EXPECT_TRUE(std::regex_match(match[1].str(), kV4Lower)) << match[1];
}

// `database` stays in scope through the loop, and the stat asserts require the -wal and -shm files
// to exist at that point.
TEST_F(OpenDatabaseTest, NewFilesAreOwnerOnly) {
  auto database = open_database(file(), scripts_.files());
  ASSERT_TRUE(database.has_value()) << database.error();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat info {};
    ASSERT_EQ(::stat((file().string() + suffix).c_str(), &info), 0) << suffix;
    // The mask keeps only the permission bits, and 0600 means read and write for the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
  }
}

TEST_F(OpenDatabaseTest, LooseFilesOfAnOlderCopyAreMadeOwnerOnly) {
  { ASSERT_TRUE(open_database(file(), scripts_.files()).has_value()); }
  // A copy left with the umask's mode, its side files too (as a crash leaves them).
  for (const char* suffix : {"", "-wal", "-shm"}) {
    // Append mode creates any missing side file without truncating one that already exists.
    std::ofstream(file().string() + suffix, std::ios::app).flush();
    // 0644 grants read access to group and others, which the next open has to take away again.
    ASSERT_EQ(::chmod((file().string() + suffix).c_str(), 0644), 0) << suffix;
  }
  // Reopening an existing file must bring all three files back to 0600, not only files it creates
  // itself.
  auto database = open_database(file(), scripts_.files());
  ASSERT_TRUE(database.has_value()) << database.error();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat info {};
    ASSERT_EQ(::stat((file().string() + suffix).c_str(), &info), 0) << suffix;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
  }
}

TEST_F(OpenDatabaseTest, InstallationIdIsGivenOnceAndKindStays) {
  const std::string sql =
      "SELECT installation_id, installation_kind FROM app_maintenance, app_personalization";
  const auto first = open_and_read(file(), sql);
  // This pattern is looser than kV4Lower and only checks for 36 hex digits and hyphens followed by
  // the kind.
  ASSERT_TRUE(std::regex_match(first, std::regex("[-0-9a-f]{36}\\|new"))) << first;
  // Two more opens return the identical text, so the id is generated only while it is empty, and
  // the kind is never rewritten.
  EXPECT_EQ(open_and_read(file(), sql), first);
  EXPECT_EQ(open_and_read(file(), sql), first);
  // A database whose identifier is empty receives a new one at the next open.
  RawDb(file()).exec("UPDATE app_maintenance SET installation_id=''");
  const auto renewed = open_and_read(file(), "SELECT installation_id FROM app_maintenance");
  EXPECT_TRUE(std::regex_match(renewed, kV4Lower)) << renewed;
  // `first` is "id|new", so this compares only the ids and shows that the renewed id is a new
  // value.
  EXPECT_NE(renewed + "|new", first);
}

TEST_F(OpenDatabaseTest, OlderFileRunsOnlyPendingScriptsAndStaysExisting) {
  prepare_version(6);
  RawDb(file()).exec("DELETE FROM applied");  // so only this open's scripts show
  // Only scripts 7 to 17 run. Script 7 inserts the personalization row with its default
  // 'existing', and a file that started at version 6 is not marked "new".
  EXPECT_EQ(open_and_read(file(),
                          "SELECT group_concat(n), (SELECT * FROM pragma_user_version),"
                          " (SELECT installation_kind FROM app_personalization) FROM applied"),
            "7,8,9,10,11,12,13,14,15,16,17|17|existing");
}

// Each refused file must keep its version and gain no tables, so a refusal happens before any
// script runs.
TEST_F(OpenDatabaseTest, VersionsOutsideTheRangeAreRefusedAndLeftAlone) {
  struct Case {
    int version;
    const char* sentence;
  };
  // 18 is one above the newest version. The other cases are the 32-bit extremes; INT_MIN is
  // written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  for (const auto& c : {Case{18, kDatabaseTooNew}, Case{-1, kDatabaseVersionInvalid},
                        Case{2147483647, kDatabaseTooNew}, Case{-2147483647 - 1, kDatabaseVersionInvalid}}) {
    // Removing the file makes each case start from an empty file that holds only the version under
    // test.
    std::filesystem::remove(file());
    RawDb(file()).exec("PRAGMA user_version=" + std::to_string(c.version));
    const auto database = open_database(file(), scripts_.files());
    ASSERT_FALSE(database.has_value()) << c.version;
    EXPECT_EQ(database.error(), c.sentence);
    // "|0" means the refused open created nothing in sqlite_schema.
    EXPECT_EQ(RawDb(file()).rows(
                  "SELECT (SELECT * FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)"),
              std::to_string(c.version) + "|0");
  }
}

// Script 5 makes changes and then fails on an unknown function, so any part of the upgrade that
// stayed committed would show up as a table or a row.
TEST_F(OpenDatabaseTest, FailingScriptLeavesNothingApplied) {
  scripts_.replace(
      5, "INSERT INTO applied VALUES(5); CREATE TABLE five(x INTEGER) STRICT; SELECT no_such_function();");
  // Start 0 tests a new file, where scripts 1 to 4 succeed first, and start 3 tests an upgrade
  // from version 3.
  for (const int start : {0, 3}) {
    std::filesystem::remove(file());
    if (start > 0) prepare_version(start);
    ::testing::internal::CaptureStderr();
    const auto database = open_database(file(), scripts_.files());
    const std::string logged = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(database.has_value());
    EXPECT_EQ(database.error(), kGeneralDbFailure);
    // The log line is "Falha SQLite: " followed by SQLite's own message.
    EXPECT_EQ(logged, "Falha SQLite: no such function: no_such_function\n");
    RawDb raw(file());
    EXPECT_EQ(raw.rows("PRAGMA user_version"), std::to_string(start));
    // From start 0 not even `applied` survives, so scripts 1 to 4 were rolled back with 5. From
    // start 3 only `applied` exists, because `five` is gone and script 7 never ran.
    EXPECT_EQ(
        raw.rows("SELECT count(*) FROM sqlite_schema WHERE name IN ('applied','five','app_personalization')"),
        start > 0 ? "1" : "0");
    if (start > 0) {
      // The rows that scripts 4 and 5 added during the failed open are gone.
      EXPECT_EQ(raw.rows("SELECT group_concat(n) FROM applied"), "1,2,3");
    }
  }
}

TEST_F(OpenDatabaseTest, FileThatIsNotADatabaseIsRefusedUntouched) {
  { std::ofstream(file(), std::ios::binary) << std::string(4096, 'x'); }
  ::testing::internal::CaptureStderr();
  const auto database = open_database(file(), scripts_.files());
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(database.has_value());
  EXPECT_EQ(database.error(), kGeneralDbFailure);
  std::ifstream in(file(), std::ios::binary);
  // The 4096 bytes must still read back unchanged, so a refused file is never rewritten.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));
}

TEST_F(OpenDatabaseTest, WriteLockOfAnotherProgramTimesOutWithTheGeneralSentence) {
  // The first open builds the file so that `applied` exists; the returned object is destroyed at
  // the end of this statement.
  ASSERT_TRUE(open_database(file(), scripts_.files()).has_value());
  RawDb other(file());
  // BEGIN IMMEDIATE takes the write lock, and the open transaction keeps holding it until the
  // ROLLBACK below.
  other.exec("BEGIN IMMEDIATE; INSERT INTO applied VALUES(99);");
  const auto started = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStderr();
  const auto database = open_database(file(), scripts_.files());
  const std::string logged = ::testing::internal::GetCapturedStderr();
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(database.has_value());
  EXPECT_EQ(database.error(), kGeneralDbFailure);
  EXPECT_EQ(logged, "Falha SQLite: database is locked\n");
  // This lower bound shows that the open kept retrying for most of the 5000 ms busy timeout
  // instead of failing at once.
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  // Releases the lock before `other` is destroyed.
  other.exec("ROLLBACK");
}

// Folder names with non-ASCII letters must open, and path() must return exactly the path that was
// given.
TEST_F(OpenDatabaseTest, PathsKeepTheirFormAndNonAsciiFoldersOpen) {
  const auto nested = folder_.path() / "ção" / "Área";
  std::filesystem::create_directories(nested);
  auto database = open_database(nested / "vezivud.sqlite3", scripts_.files());
  ASSERT_TRUE(database.has_value()) << database.error();
  EXPECT_EQ(database->path(), nested / "vezivud.sqlite3");
  EXPECT_TRUE(std::filesystem::exists(nested / "vezivud.sqlite3"));
}

TEST_F(OpenDatabaseTest, RelativeNameThatLooksLikeAUriNamesAPlainFile) {
  const auto previous = std::filesystem::current_path();
  // The working directory becomes the temporary folder so that the relative name below lands
  // inside it.
  std::filesystem::current_path(folder_.path());
  {
    // Read as a URI, this name would open odd.sqlite3 read-only. The checks below require a plain
    // file whose name holds the colon and the question mark.
    auto database = open_database("file:odd.sqlite3?mode=ro", scripts_.files());
    ASSERT_TRUE(database.has_value()) << database.error();
    EXPECT_EQ(database->path(), "file:odd.sqlite3?mode=ro");  // kept as given
  }
  // Restoring the directory before the checks is harmless to them, because they use absolute
  // paths.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "file:odd.sqlite3?mode=ro"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "odd.sqlite3"));
}

// Expected row: foreign keys on, WAL journal, synchronous 2 (FULL), a 5000 ms busy timeout,
// trusted_schema off. velno_search('ÁGUA') gives "agua", and velno_sum128 over 1..17 gives 17*18/2
// = 153.
TEST_F(OpenDatabaseTest, ConnectionSettings) {
  auto database = open_database(file(), scripts_.files());
  ASSERT_TRUE(database.has_value()) << database.error();
  auto guard = acquire_database(*database);
  sqlite3* db = guard->connection();
  EXPECT_EQ(
      RawDb::query_rows(
          db,
          "SELECT (SELECT * FROM pragma_foreign_keys), (SELECT * FROM pragma_journal_mode), (SELECT * FROM "
          "pragma_synchronous),"
          " (SELECT * FROM pragma_busy_timeout), (SELECT * FROM pragma_trusted_schema), velno_search('ÁGUA'),"
          " velno_sum128(n) FROM applied"),
      "1|wal|2|5000|0|agua|153");
  // Foreign keys are enforced, with extended result codes.
  EXPECT_EQ(sqlite3_exec(db, "INSERT INTO child VALUES('nobody')", nullptr, nullptr, nullptr),
            SQLITE_CONSTRAINT_FOREIGNKEY);
  // Defensive mode: the schema table stays read-only even with writable_schema on.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr), SQLITE_OK);
  // Rewriting a schema entry must fail even after writable_schema was accepted.
  EXPECT_NE(sqlite3_exec(db, "UPDATE sqlite_schema SET sql='CREATE TABLE applied(x)' WHERE name='applied'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Deleting a schema entry must fail in the same way.
  EXPECT_NE(sqlite3_exec(db, "DELETE FROM sqlite_schema WHERE name='child'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Both entries are still listed, so neither failed statement changed the schema.
  EXPECT_EQ(RawDb::query_rows(db, "SELECT count(*) FROM sqlite_schema WHERE name IN ('applied','child')"),
            "2");
}

// Skipped until as many scripts are embedded as kSchemaVersion requires.
TEST(RealSchema, NewFileReachesTheCurrentVersionIntact) {
  if (embedded::migrations().size() < static_cast<std::size_t>(kSchemaVersion))
    GTEST_SKIP() << "only " << embedded::migrations().size() << " migration scripts embedded so far";
  TempFolder folder;
  auto database = open_database(folder.path() / "vezivud.sqlite3");
  ASSERT_TRUE(database.has_value()) << database.error();
  auto guard = acquire_database(*database);
  // The built file must pass the integrity check, have no foreign key violations and carry the
  // "new" mark.
  EXPECT_EQ(
      RawDb::query_rows(guard->connection(),
                        "SELECT (SELECT * FROM pragma_user_version), (SELECT * FROM pragma_integrity_check),"
                        " (SELECT count(*) FROM pragma_foreign_key_check),"
                        " (SELECT installation_kind FROM app_personalization)"),
      "17|ok|0|new");
}

TEST(RealSchema, VersionSixIsUpgradedAndStaysExisting) {
  if (embedded::migrations().size() < static_cast<std::size_t>(kSchemaVersion))
    GTEST_SKIP() << "only " << embedded::migrations().size() << " migration scripts embedded so far";
  // SchemaDb builds a real file at version 6, and the customer row inserted next must survive the
  // upgrade.
  test::SchemaDb older(6);
  older.exec("INSERT INTO customers(id,name) VALUES ('c1','Ana')");
  auto database = open_database(older.path());
  ASSERT_TRUE(database.has_value()) << database.error();
  auto guard = acquire_database(*database);
  const auto read = RawDb::query_rows(
      guard->connection(),
      "SELECT (SELECT * FROM pragma_user_version), (SELECT installation_kind FROM app_personalization),"
      " (SELECT length(installation_id) FROM app_maintenance), (SELECT name FROM customers),"
      " (SELECT * FROM pragma_integrity_check)");
  // 36 is the length of a UUID text with its four hyphens.
  EXPECT_EQ(read, "17|existing|36|Ana|ok");
}

}  // namespace
}  // namespace velno::db
