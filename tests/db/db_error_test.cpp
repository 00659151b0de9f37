// Database errors turned into sentences: trigger codes by whole text, constraint kinds by
// extended code, and the logged general sentence for everything else.
#include "db/db_error.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "common/expected.hpp"

namespace velno::db {
namespace {

class DbErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_extended_result_codes(db_, 1);
    ASSERT_EQ(run("PRAGMA foreign_keys=ON;"
                  "CREATE TABLE owners(id TEXT PRIMARY KEY, document TEXT UNIQUE) STRICT;"
                  "CREATE TABLE cars(id TEXT PRIMARY KEY, owner_id TEXT REFERENCES owners(id)) STRICT;"
                  "CREATE TABLE raised(code TEXT NOT NULL) STRICT;"
                  "CREATE TABLE counted(n INTEGER NOT NULL CHECK(n>0)) STRICT;"
                  "CREATE TRIGGER raised_abort BEFORE INSERT ON raised BEGIN"
                  "  SELECT RAISE(ABORT, NEW.code); END;"
                  "INSERT INTO owners VALUES('a','123');"),
              SQLITE_OK);
  }
  void TearDown() override { sqlite3_close_v2(db_); }

  int run(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

  // Runs a statement that must fail and returns its error value.
  DbError failure(const std::string& sql) {
    const int rc = run(sql);
    EXPECT_NE(rc, SQLITE_OK) << sql;
    return sqlite_error(db_, rc);
  }

  // The sentence for `error` and what it wrote to standard error.
  static std::pair<std::string, std::string> map(DbError error) {
    ::testing::internal::CaptureStderr();
    auto sentence = db_error_message(std::move(error));
    return {sentence, ::testing::internal::GetCapturedStderr()};
  }

  sqlite3* db_ = nullptr;
};

TEST_F(DbErrorTest, SentencesByCodeAndKind) {
  struct Case {
    std::string sql;
    std::string sentence;
    std::string logged;  // "" when nothing may be logged
  };
  const Case cases[] = {
      {"INSERT INTO raised VALUES('record_is_archived')", "Cadastro arquivado. Restaure-o antes de editar.",
       ""},
      {"INSERT INTO raised VALUES('owner_is_archived')",
       "O proprietário está arquivado. Restaure o cliente primeiro.", ""},
      {"INSERT INTO raised VALUES('customer_has_active_vehicles')",
       "Arquive os veículos ativos deste cliente antes de arquivá-lo.", ""},
      {"INSERT INTO cars VALUES('c','missing')", "Cliente não encontrado. Selecione um cliente cadastrado.",
       ""},
      {"INSERT INTO owners VALUES('b','123')", "Já existe um cadastro com esse documento ou placa.", ""},
      // A code of another area, and one that merely contains a register code, are not matched.
      {"INSERT INTO raised VALUES('estimate_no_delete')", kGeneralDbFailure,
       "Falha SQLite: estimate_no_delete\n"},
      {"INSERT INTO raised VALUES('x record_is_archived')", kGeneralDbFailure,
       "Falha SQLite: x record_is_archived\n"},
      {"INSERT INTO raised VALUES('Record_is_archived')", kGeneralDbFailure,
       "Falha SQLite: Record_is_archived\n"},
      // A primary-key collision is not a unique-key failure.
      {"INSERT INTO owners VALUES('a','999')", kGeneralDbFailure,
       "Falha SQLite: UNIQUE constraint failed: owners.id\n"},
      {"INSERT INTO counted VALUES(NULL)", kGeneralDbFailure,
       "Falha SQLite: NOT NULL constraint failed: counted.n\n"},
      {"INSERT INTO counted VALUES(0)", kGeneralDbFailure, "Falha SQLite: CHECK constraint failed: n>0\n"},
  };
  for (const auto& c : cases) {
    const auto [sentence, logged] = map(failure(c.sql));
    EXPECT_EQ(sentence, c.sentence) << c.sql;
    EXPECT_EQ(logged, c.logged) << c.sql;
  }
}

TEST_F(DbErrorTest, ExtendedCodesAreKept) {
  const auto trigger = failure("INSERT INTO raised VALUES('record_is_archived')");
  EXPECT_TRUE(trigger.is_sqlite);
  EXPECT_EQ(trigger.primary, SQLITE_CONSTRAINT);
  EXPECT_EQ(trigger.extended, SQLITE_CONSTRAINT_TRIGGER);
  EXPECT_EQ(trigger.message, "record_is_archived");
  EXPECT_EQ(failure("INSERT INTO owners VALUES('a','9')").extended, SQLITE_CONSTRAINT_PRIMARYKEY);
  // A bare primary code from an API that reports only that still finds the extended code.
  failure("INSERT INTO owners VALUES('x','123')");
  EXPECT_EQ(sqlite_error(db_, SQLITE_CONSTRAINT).extended, SQLITE_CONSTRAINT_UNIQUE);
}

TEST_F(DbErrorTest, NonSqliteErrorsFallBackWithTheirText) {
  const auto [sentence, logged] = map(other_error("nenhuma linha retornada"));
  EXPECT_EQ(sentence, kGeneralDbFailure);
  EXPECT_EQ(logged, "Falha SQLite: nenhuma linha retornada\n");
  // An SQLite failure without text is logged with the code's description.
  DbError busy{SQLITE_BUSY, SQLITE_BUSY, "", true};
  EXPECT_EQ(map(busy).second, "Falha SQLite: database is locked\n");
}

// TRY passes values through and hands errors back to the caller unchanged.
std::expected<int, std::string> half(int n) {
  if (n % 2 != 0) return std::unexpected("ímpar");
  return n / 2;
}
std::expected<void, std::string> check(bool ok) {
  if (!ok) return std::unexpected("falhou");
  return {};
}
std::expected<int, std::string> quarter(int n, bool ok) {
  TRY(check(ok));
  const int h = TRY(half(n));
  return TRY(half(h));
}

TEST(TryHelper, ChainsValuesAndErrors) {
  EXPECT_EQ(quarter(8, true), 2);
  EXPECT_EQ(quarter(6, true).error(), "ímpar");
  EXPECT_EQ(quarter(8, false).error(), "falhou");
}

}  // namespace
}  // namespace velno::db
