// Row mapping to JSON objects, parameter forms, and the registers' row readers.
#include "db/rows.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "db/register_rows.hpp"
#include "db/sql_functions.hpp"
#include "support/schema_db.hpp"

namespace velno::db {
namespace {

class RowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_extended_result_codes(db_, 1);
    ASSERT_TRUE(register_sql_functions(db_).has_value());
  }
  void TearDown() override { sqlite3_close_v2(db_); }

  // The rows' compact JSON, or the refusal sentence and its standard-error line.
  template <typename... Parameters>
  std::string read(std::string_view sql, Parameters&&... parameters) {
    ::testing::internal::CaptureStderr();
    const auto rows = query_rows_json(db_, sql, std::forward<Parameters>(parameters)...);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    return rows ? rows->dump() : rows.error() + " | " + logged;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(RowsTest, ValuesMapByStorageClass) {
  EXPECT_EQ(read("SELECT 1 AS i, 2.5 AS r, 'x' AS t, NULL AS n"), R"([{"i":1,"n":null,"r":2.5,"t":"x"}])");
  EXPECT_EQ(read("SELECT 9223372036854775807 AS big, -1e999 AS low, 1e999 AS high"),
            R"([{"big":9223372036854775807,"high":null,"low":null}])");
  EXPECT_EQ(read("SELECT 1 AS a, 2 AS a"), R"([{"a":2}])");
  EXPECT_EQ(read("SELECT json_object('k', 1) AS doc"), R"([{"doc":"{\"k\":1}"}])");
  EXPECT_EQ(read("SELECT CAST(x'41ff42c3' AS TEXT) AS t"),
            "[{\"t\":\"A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD\"}]");
  EXPECT_EQ(read("SELECT 1 AS b, 2 AS B, 3 AS \"á\", 4 AS a, 5"), R"([{"5":5,"B":2,"a":4,"b":1,"á":3}])");
  EXPECT_EQ(read("SELECT 1 AS a WHERE 0"), "[]");
  EXPECT_EQ(read("SELECT column1 AS n FROM (VALUES (1),(2),(3))"), R"([{"n":1},{"n":2},{"n":3}])");
}

TEST_F(RowsTest, FailuresAnswerTheGeneralSentence) {
  const std::string general = std::string(kGeneralDbFailure) + " | Falha SQLite: ";
  EXPECT_EQ(read("SELECT x'00' AS b").rfind(general + "coluna 0 (b)", 0), 0u) << read("SELECT x'00' AS b");
  // A failure after some rows discards them.
  EXPECT_EQ(read("SELECT velno_search(column1) AS s FROM (VALUES ('A'),(NULL))"),
            general + "velno_search expects a text argument\n");
  EXPECT_EQ(read("SELEC 1").rfind(general + "near \"SELEC\"", 0), 0u);
  EXPECT_EQ(read(""), general + "instrução SQL vazia\n");
}

TEST_F(RowsTest, ParameterForms) {
  EXPECT_EQ(read("SELECT ?1 AS a", "Ação"), R"([{"a":"Ação"}])");
  const std::string owned = "dono";
  EXPECT_EQ(read("SELECT ?1 AS a", owned), R"([{"a":"dono"}])");
  EXPECT_EQ(
      read("SELECT ?1 AS a, ?2 AS b, ?3 AS c, ?4 AS d",
           std::initializer_list<SqlParam>{SqlParam{std::int64_t{-7}}, SqlParam{"t"}, SqlParam{std::nullopt},
                                           SqlParam{std::optional<std::string>("o")}}),
      R"([{"a":-7,"b":"t","c":null,"d":"o"}])");
  const std::vector<SqlParam> list{std::optional<std::int64_t>(), 3};
  EXPECT_EQ(read("SELECT ?1 AS a, ?2 AS b", std::span<const SqlParam>(list)), R"([{"a":null,"b":3}])");
  // The parameter count must match exactly, in every form.
  const std::string wrong =
      std::string(kGeneralDbFailure) + " | Falha SQLite: número de parâmetros incorreto";
  EXPECT_EQ(read("SELECT ?1 AS a").rfind(wrong, 0), 0u);
  EXPECT_EQ(read("SELECT 1 AS a", "extra").rfind(wrong, 0), 0u);
  EXPECT_EQ(read("SELECT ?1, ?2", std::initializer_list<SqlParam>{1}).rfind(wrong, 0), 0u);
}

TEST_F(RowsTest, RowCursorStopsAtEndAndChecksColumnIndexes) {
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT 1 AS one", -1, &statement, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(statement, sqlite3_finalize);
  const auto too_many = row_to_json_object({"one", "two"}, statement);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().message, "índice de coluna inválido: 1");
  sqlite3_reset(statement);
  EXPECT_EQ(row_to_json_object({"one"}, statement).value()->dump(), R"({"one":1})");
  EXPECT_FALSE(row_to_json_object({"one"}, statement).value().has_value());
}

class RegisterRowsTest : public ::testing::Test {
 protected:
  test::SchemaDb db_{2};
};

TEST_F(RegisterRowsTest, ListsAndWorkshopReadTheirColumns) {
  db_.exec(
      "INSERT INTO customers(id,name,created_at,updated_at) VALUES ('c2','bruno','t2','t2'), "
      "('c1','Ana','t1','t1');"
      "UPDATE customers SET archived_at='2026-01-02T00:00:00.000Z' WHERE id='c2';"
      "INSERT INTO vehicles(id,customer_id,plate,brand,model,year,created_at,updated_at) VALUES"
      " ('v1','c1','ABC1D23','Fiat','Uno',NULL,'2026-01-01','u'), "
      "('v2','c1','XYZ9A87','VW','Gol',2010,'2026-02-01','u');");
  const auto customers = load_customer_rows(db_.handle());
  ASSERT_TRUE(customers.has_value()) << customers.error().message;
  ASSERT_EQ(customers->size(), 2u);
  EXPECT_EQ((*customers)[0].name, "Ana");  // ordered by name without regard to case
  EXPECT_FALSE((*customers)[0].archived_at.has_value());
  EXPECT_EQ((*customers)[1].archived_at, "2026-01-02T00:00:00.000Z");

  const auto vehicles = load_vehicle_rows(db_.handle());
  ASSERT_TRUE(vehicles.has_value()) << vehicles.error().message;
  ASSERT_EQ(vehicles->size(), 2u);
  EXPECT_EQ((*vehicles)[0].id, "v2");  // newest first
  EXPECT_EQ((*vehicles)[0].year, 2010);
  EXPECT_FALSE((*vehicles)[1].year.has_value());

  const auto workshop = load_workshop(db_.handle());
  ASSERT_TRUE(workshop.has_value());
  EXPECT_EQ(workshop->name, "Minha oficina");
  EXPECT_FALSE(workshop->logo.has_value());
  db_.exec("DELETE FROM workshop");
  EXPECT_EQ(load_workshop(db_.handle()).error().message, "linha da oficina ausente");
}

TEST_F(RegisterRowsTest, ColumnTypeAndRangeFailures) {
  const auto vehicle_from = [&](const std::string& select) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_.handle(), select.c_str(), -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    auto row = read_vehicle_row(statement);
    sqlite3_finalize(statement);
    return row;
  };
  EXPECT_TRUE(vehicle_from("SELECT 'i','c','p','b','m',2147483647,'','','','',NULL").has_value());
  EXPECT_EQ(vehicle_from("SELECT 'i','c','p','b','m',2147483648,'','','','',NULL").error().message,
            "coluna 5: 2147483648 fora do intervalo de 32 bits");
  EXPECT_EQ(vehicle_from("SELECT 'i','c','p','b','m','2010','','','','',NULL").error().message,
            "coluna 5 ('2010'): esperado INTEGER, encontrado TEXT");
  EXPECT_EQ(vehicle_from("SELECT 'i',NULL AS customer_id,'p','b','m',1,'','','','',NULL").error().message,
            "coluna 1 (customer_id): esperado TEXT, encontrado NULL");
  EXPECT_EQ(vehicle_from("SELECT 'i','c','p','b','m',1,'','','','',5").error().message,
            "coluna 10 (5): esperado TEXT, encontrado INTEGER");
}

TEST_F(RegisterRowsTest, CountRowsByIdRunsAgain) {
  db_.exec("INSERT INTO customers(id,name) VALUES ('c1','Ana')");
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db_.handle(), "SELECT count(*) FROM customers WHERE id=?1", -1, &statement, nullptr),
      SQLITE_OK);
  EXPECT_EQ(count_rows_by_id(statement, "c1"), 1);
  EXPECT_EQ(count_rows_by_id(statement, "C1"), 0);
  EXPECT_EQ(count_rows_by_id(statement, "c1"), 1);
  sqlite3_finalize(statement);
}

}  // namespace
}  // namespace velno::db
