// The connection's generation and the values kept with it: a write through this connection,
// a commit through another one and a write rolled back each move the generation; the
// generation of some tables moves with theirs only, a table a delete could empty unheard
// counting every write; the tables a statement reads are named; a write transaction is told
// apart; a kept value is the same one on every call and is released with the connection.
#include "db/kept_with_connection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_test_support.hpp"

namespace velno::db {
namespace {

// Two connections share one file, so one can commit changes the other did not make.
class KeptWithConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = (folder_.path() / "kept.sqlite").string();
    open(this_);
    open(other_);
    run(this_, "CREATE TABLE t(x INTEGER)");
  }
  void TearDown() override {
    // Null is checked because a test may close this_ itself and reset it.
    if (this_) sqlite3_close_v2(this_);
    if (other_) sqlite3_close_v2(other_);
  }
  void open(sqlite3*& db) {
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  }
  static void run(sqlite3* db, const char* sql) {
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  // Falls back to a default Generation after recording a failure; tests compare against
  // Generation{} to show that a real generation never equals it.
  Generation now() {
    const auto generation = current_generation(this_);
    EXPECT_TRUE(generation.has_value());
    return generation.value_or(Generation{});
  }

  test::TempFolder folder_;
  std::string file_;
  sqlite3* this_ = nullptr;
  sqlite3* other_ = nullptr;
};

TEST_F(KeptWithConnectionTest, EveryChangeMovesTheGeneration) {
  const Generation start = now();
  EXPECT_NE(start, Generation{});
  // Reading the generation twice with no change in between gives the same value.
  EXPECT_EQ(now(), start) << "nothing changed";

  run(this_, "INSERT INTO t VALUES(1)");
  const Generation after_own_write = now();
  EXPECT_NE(after_own_write, start);

  // A commit through other_ moves the generation that this_ reports.
  run(other_, "INSERT INTO t VALUES(2)");
  const Generation after_other_commit = now();
  EXPECT_NE(after_other_commit, after_own_write);

  run(this_, "BEGIN IMMEDIATE");
  EXPECT_TRUE(in_write_transaction(this_));
  run(this_, "INSERT INTO t VALUES(3)");
  EXPECT_NE(now(), after_other_commit) << "a write inside the transaction";
  run(this_, "ROLLBACK");
  EXPECT_FALSE(in_write_transaction(this_));
  EXPECT_NE(now(), after_other_commit) << "a rolled-back write still counts as a change";
}

TEST_F(KeptWithConnectionTest, TheGenerationOfSomeTablesMovesWithTheirWritesOnly) {
  // guarded has an AFTER DELETE trigger and feeder a BEFORE DELETE trigger, written with a newline
  // between BEFORE and DELETE; bare has none. Each insert into feeder inserts into guarded through
  // a trigger.
  run(this_,
      "CREATE TABLE guarded(x INTEGER); CREATE TABLE feeder(x INTEGER); CREATE TABLE bare(x INTEGER);"
      "CREATE TRIGGER guarded_delete AFTER DELETE ON guarded BEGIN SELECT 1; END;"
      "CREATE TRIGGER feeder_delete BEFORE\nDELETE ON feeder BEGIN SELECT 1; END;"
      "CREATE TRIGGER feeder_insert AFTER INSERT ON feeder BEGIN INSERT INTO guarded VALUES(NEW.x); END;"
      "INSERT INTO guarded VALUES(0); INSERT INTO bare VALUES(0)");
  const std::vector<std::string> guarded{"guarded"}, feeder{"feeder"}, bare{"bare"};
  const auto of = [&](const std::vector<std::string>& tables) {
    const auto generation = tables_generation(this_, tables);
    EXPECT_TRUE(generation.has_value());
    return generation.value_or(TablesGeneration{});
  };
  struct Case {
    const char* what;
    sqlite3* on;
    const char* sql;
    bool guarded_moves, feeder_moves;
  };
  // A trigger's insert moves both tables; a rolled-back write still moves guarded; a commit by
  // other_ touching only t moves both.
  const Case cases[] = {
      {"a write elsewhere", this_, "INSERT INTO t VALUES(1)", false, false},
      {"an insert", this_, "INSERT INTO guarded VALUES(1)", true, false},
      {"an update", this_, "UPDATE guarded SET x=x+1", true, false},
      {"a delete of every row", this_, "DELETE FROM guarded", true, false},
      {"a trigger's insert", this_, "INSERT INTO feeder VALUES(2)", true, true},
      {"a write rolled back", this_, "BEGIN; INSERT INTO guarded VALUES(3); ROLLBACK", true, false},
      {"another connection's commit", other_, "INSERT INTO t VALUES(4)", true, true},
  };
  for (const auto& c : cases) {
    const auto guarded_before = of(guarded), feeder_before = of(feeder);
    // Reading alone must not move the generation, or the comparisons below would prove nothing.
    EXPECT_EQ(of(guarded), guarded_before) << c.what << ": nothing written yet";
    run(c.on, c.sql);
    EXPECT_EQ(of(guarded) != guarded_before, c.guarded_moves) << c.what;
    EXPECT_EQ(of(feeder) != feeder_before, c.feeder_moves) << c.what;
  }
  // A table without a DELETE trigger may be emptied without the update hook hearing it: any
  // write of the connection moves its generation.
  for (const char* sql : {"DELETE FROM bare", "INSERT INTO t VALUES(5)"}) {
    const auto before = of(bare);
    run(this_, sql);
    EXPECT_NE(of(bare), before) << sql;
  }
}

TEST_F(KeptWithConnectionTest, TheTablesAStatementReadsAreNamed) {
  run(this_, "CREATE TABLE u(y INTEGER); CREATE VIEW w AS SELECT y FROM u");
  // Views are listed together with the tables behind them, and the expected vectors list the names
  // in sorted order.
  EXPECT_EQ(tables_read(this_, "SELECT count(*) FROM t").value(), std::vector<std::string>{"t"});
  EXPECT_EQ(tables_read(this_, "SELECT x FROM t WHERE x NOT IN(SELECT y FROM w) UNION SELECT 1").value(),
            (std::vector<std::string>{"t", "u", "w"}));
  // A statement naming an unknown table gives an error rather than an empty list.
  EXPECT_FALSE(tables_read(this_, "SELECT x FROM missing").has_value());
  EXPECT_EQ(sqlite3_exec(this_, "SELECT 1", nullptr, nullptr, nullptr), SQLITE_OK) << "the authorizer is left unset";
}

TEST_F(KeptWithConnectionTest, OnlyAWriteTransactionIsWriting) {
  EXPECT_FALSE(in_write_transaction(this_));
  // A deferred transaction that has only read is not writing; BEGIN IMMEDIATE counts as writing
  // even before its first write.
  run(this_, "BEGIN DEFERRED; SELECT count(*) FROM t");
  EXPECT_FALSE(in_write_transaction(this_)) << "a read transaction";
  run(this_, "COMMIT");
  run(this_, "BEGIN IMMEDIATE");
  EXPECT_TRUE(in_write_transaction(this_)) << "before its first write";
  run(this_, "COMMIT");
}

// The alive count shows when kept values are created and destroyed.
struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() { --alive; }
  int value = 0;
};
// The two slots differ only in their key strings and hold separate values on the same connection.
constexpr KeptSlot<Counted> kCounted{"velno.test.counted"};
constexpr KeptSlot<Counted> kOtherCounted{"velno.test.other_counted"};

TEST_F(KeptWithConnectionTest, AValueIsKeptPerConnectionAndSlotUntilTheConnectionCloses) {
  Counted* first = kept_with_connection(this_, kCounted).value();
  first->value = 7;
  EXPECT_EQ(kept_with_connection(this_, kCounted).value(), first);
  EXPECT_EQ(kept_with_connection(this_, kCounted).value()->value, 7);
  EXPECT_EQ(kept_with_connection(this_, kOtherCounted).value()->value, 0) << "another slot";
  EXPECT_EQ(kept_with_connection(other_, kCounted).value()->value, 0) << "another connection";
  // Three values exist: kCounted and kOtherCounted on this_, and kCounted on other_.
  EXPECT_EQ(Counted::alive, 3);
  sqlite3_close_v2(this_);
  this_ = nullptr;
  // Closing this_ destroys both of its values, leaving only other_'s.
  EXPECT_EQ(Counted::alive, 1);
}

}  // namespace
}  // namespace velno::db
