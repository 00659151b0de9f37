// Database copies and verification on real files: a WAL source with frames not yet
// checkpointed, the busy waits at their edge, sidecars, known and unknown schemas, a broken
// index page, a foreign-key violation and the examination connection's read-only promises.
#include <gtest/gtest.h>

#include "maintenance/database_copy.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/installation_fixture.hpp"
#include "maintenance/safe_files.hpp"
#include "support/schema_db.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using maintenance::copy_database;
using maintenance::create_copy_file;
using maintenance::open_database_read_only;
using maintenance::verify_database_file;

std::string verify_refusal(sqlite3* connection) {
  const auto state = verify_database_file(connection);
  return state ? "" : state.error();
}

TEST(DatabaseCopy, CopiesUncheckpointedFramesIntoOneSelfContainedFile) {
  Installation installation;
  {
    auto held = installation.guard();
    exec_sql(held.connection(), "PRAGMA wal_autocheckpoint=0; INSERT INTO customers (id, name) VALUES ('c9', 'Zé')");
  }
  ASSERT_GT(fs::file_size(installation.data() / "vezivud.sqlite3-wal"), 0u);
  const fs::path target = installation.destination() / "copy.sqlite3";
  {
    auto held = installation.guard();
    const auto copy = create_copy_file(target);
    ASSERT_TRUE(copy) << copy.error();
    ASSERT_TRUE(copy_database(held.connection(), copy->get(), true));
  }
  EXPECT_FALSE(fs::exists(target.string() + "-wal"));
  EXPECT_FALSE(fs::exists(target.string() + "-shm"));
  EXPECT_FALSE(fs::exists(target.string() + "-journal"));
  const auto examined = open_database_read_only(target);
  ASSERT_TRUE(examined) << examined.error();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(examined->get(), "SELECT name FROM customers WHERE id='c9'", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "Zé");
  sqlite3_finalize(statement);
  // The examination connection refuses to write.
  EXPECT_NE(sqlite3_exec(examined->get(), "DELETE FROM customers", nullptr, nullptr, nullptr), SQLITE_OK);

  auto state = verify_database_file(examined->get());
  ASSERT_TRUE(state) << state.error();
  auto held = installation.guard();
  EXPECT_EQ(*state, *verify_database_file(held.connection()));

  const std::string before = read_bytes(target);
  const auto again = create_copy_file(target);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().starts_with("Falha de armazenamento: Já existe um arquivo ou pasta com esse nome (os error 17): ")) << again.error();
  EXPECT_EQ(read_bytes(target), before);
}

// A source held under an exclusive lock by another connection: every step is busy. The clock
// advances 20 ms per pause, so the run's length is exact: released at 10.02 s, the last busy
// step is seen at exactly 10 s and still waited out; released at 10.04 s, it is seen at 10.02 s.
struct BusySource {
  SchemaDb source{0};
  sqlite3* blocker = nullptr;
  BusySource() {
    source.exec("PRAGMA journal_mode=DELETE; CREATE TABLE t(x); INSERT INTO t VALUES(1)");
    sqlite3_open(source.path().c_str(), &blocker);
    exec_sql(blocker, "BEGIN EXCLUSIVE; INSERT INTO t VALUES(2)");
  }
  ~BusySource() { sqlite3_close(blocker); }
};

TEST(DatabaseCopy, WaitsOutTenSecondsOfBusyStepsAndNoMore) {
  ScratchFolder scratch;
  for (const auto& [ends_after, expect_copied] : {std::pair{10020ms, true}, std::pair{10040ms, false}}) {
    BusySource busy;
    std::chrono::steady_clock::time_point now{};
    const auto start = now;
    maintenance::CopyPacing pacing{[&] { return now; },
                                   [&](std::chrono::milliseconds pause) {
                                     now += pause;
                                     if (now - start >= ends_after) exec_sql(busy.blocker, "ROLLBACK");
                                   }};
    const auto target = scratch.path() / ("copy-" + std::to_string(ends_after.count()));
    const auto copy = create_copy_file(target);
    ASSERT_TRUE(copy);
    const auto copied = copy_database(busy.source.handle(), copy->get(), true, maintenance::Durability::flushed, pacing);
    if (expect_copied) {
      EXPECT_TRUE(copied) << copied.error();
    } else {
      EXPECT_EQ(copied.error(), maintenance::kSqliteBusy);
    }
  }
}

TEST(DatabaseVerification, RefusesUnknownVersionsBeforeBuildingAReference) {
  SchemaDb never_migrated{0};
  EXPECT_EQ(verify_refusal(never_migrated.handle()), maintenance::kSchemaUnsupported);
  SchemaDb newer{17};
  newer.exec("PRAGMA user_version=18");
  const int builds = maintenance::reference_builds();
  EXPECT_EQ(verify_refusal(newer.handle()), maintenance::kSchemaUnsupported);
  EXPECT_EQ(maintenance::reference_builds(), builds);
}

TEST(DatabaseVerification, AcceptsAnOlderSchemaUnchangedAndBuildsEachReferenceOnce) {
  SchemaDb older{12}, twin{12};
  const int builds = maintenance::reference_builds();
  const auto state = verify_database_file(older.handle());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->schema_version, 12);
  EXPECT_FALSE(state->tables.contains("app_maintenance"));  // migration 13 was not applied
  EXPECT_TRUE(state->tables.contains("sqlite_sequence"));
  EXPECT_LE(maintenance::reference_builds(), builds + 1);
  const int after_first = maintenance::reference_builds();
  ASSERT_TRUE(verify_database_file(twin.handle()));
  EXPECT_EQ(maintenance::reference_builds(), after_first);
  EXPECT_EQ(older.scalar("PRAGMA user_version"), "12");
}

TEST(DatabaseVerification, RefusesAnySchemaObjectTheMigrationsDoNotMake) {
  for (const char* extra : {"CREATE INDEX extra_index ON customers (name)",
                            "CREATE VIEW extra_view AS SELECT id FROM customers",
                            "CREATE TRIGGER extra_trigger AFTER INSERT ON customers BEGIN SELECT 1; END",
                            "DROP INDEX inspection_photos_parent",
                            "CREATE TABLE extra_table (x)"}) {
    SchemaDb changed{17};
    changed.exec(extra);
    EXPECT_EQ(verify_refusal(changed.handle()), maintenance::kSchemaDiffers) << extra;
  }
  // Layout alone does not matter to the comparison.
  SchemaDb same{17};
  EXPECT_EQ(verify_refusal(same.handle()), "");
}

// A copy of a small v17 database at `path`, with an orphan vehicle and/or the customers' name
// index page scrambled.
void write_damaged_copy(const fs::path& path, bool orphan, bool broken_page) {
  {
    SchemaDb source{17};
    source.exec("PRAGMA journal_mode=DELETE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20) "
                "INSERT INTO customers (id, name) SELECT 'c' || i, 'Cliente ' || i FROM n");
    if (orphan) {
      source.exec("PRAGMA foreign_keys=OFF; INSERT INTO vehicles (id, customer_id, plate, brand, model) "
                  "VALUES ('v1', 'nobody', 'ABC1D23', 'Fiat', 'Uno')");
    }
    source.exec("VACUUM INTO '" + path.string() + "'");
  }
  if (!broken_page) return;
  long long root_page = 0, page_size = 0;
  {
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                            "WHERE name='customers_name'", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    root_page = sqlite3_column_int64(s, 0);
    page_size = sqlite3_column_int64(s, 1);
    sqlite3_finalize(s);
    sqlite3_close(raw);
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // The cells of a small leaf page lie at its end: scramble them.
  file.seekp(root_page * page_size - 200);
  file << std::string(200, '\x7f');
}

// The integrity check reads on a connection of its own beside the other checks, unless the
// examined connection holds a transaction; either way the first failing check in order answers.
TEST(DatabaseVerification, RefusesABrokenIndexPageBeforeAForeignKeyViolation) {
  ScratchFolder scratch;
  const struct {
    bool orphan, broken_page;
    std::string sentence;
  } cases[] = {
      {false, false, ""},
      {true, false, maintenance::kForeignKeyViolations},
      {false, true, maintenance::kIntegrityFailed},
      {true, true, maintenance::kIntegrityFailed},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path file = scratch.path() / ("case" + std::to_string(n++) + ".sqlite3");
    write_damaged_copy(file, c.orphan, c.broken_page);
    for (const bool in_transaction : {false, true}) {
      const auto examined = open_database_read_only(file);
      ASSERT_TRUE(examined) << examined.error();
      if (in_transaction) {
        ASSERT_EQ(sqlite3_exec(examined->get(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
      }
      EXPECT_EQ(verify_refusal(examined->get()), c.sentence)
          << "orphan " << c.orphan << ", broken page " << c.broken_page << ", in a transaction " << in_transaction;
    }
  }
  // The same answers whether the checks ran side by side or in turn.
  const fs::path clean = scratch.path() / "case0.sqlite3";
  const auto side_by_side = open_database_read_only(clean), in_turn = open_database_read_only(clean);
  sqlite3_exec(in_turn->get(), "BEGIN", nullptr, nullptr, nullptr);
  EXPECT_EQ(*verify_database_file(side_by_side->get()), *verify_database_file(in_turn->get()));

  SchemaDb orphan{17};
  orphan.exec("PRAGMA foreign_keys=OFF; INSERT INTO vehicles (id, customer_id, plate, brand, model) "
              "VALUES ('v1', 'nobody', 'ABC1D23', 'Fiat', 'Uno')");
  EXPECT_EQ(verify_refusal(orphan.handle()), maintenance::kForeignKeyViolations);
}

TEST(DatabaseVerification, ExaminationRefusesLinksMissingFilesAndWalHeaders) {
  Installation installation;
  // The live file is in WAL mode: opening it read-only would create sidecars.
  const auto wal = open_database_read_only(installation.database_path());
  ASSERT_FALSE(wal);
  EXPECT_TRUE(wal.error().starts_with("Não foi possível validar/copiar o SQLite: ")) << wal.error();

  const auto missing = open_database_read_only(installation.root() / "none.sqlite3");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Falha de armazenamento: ")) << missing.error();
  EXPECT_FALSE(fs::exists(installation.root() / "none.sqlite3"));

  fs::create_directory_symlink(installation.data(), installation.root() / "alias");
  EXPECT_EQ(open_database_read_only(installation.root() / "alias/vezivud.sqlite3").error(),
            maintenance::kLinksRefused);
}

}  // namespace
}  // namespace velno::test
