// Row mapping to JSON objects and the parameter forms.
#include "db/rows.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "db/sql_functions.hpp"

namespace velno::db {
namespace {

// Each test opens its own in-memory database, so tables and rows never carry over from one test to
// the next.
class RowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT inside SetUp ends the test before any query can run on a null handle.
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    sqlite3_extended_result_codes(db_, 1);
    // velno_search, used by the failure test, works only once the custom functions are registered
    // on this connection.
    ASSERT_TRUE(register_sql_functions(db_).has_value());
  }
  void TearDown() override { sqlite3_close_v2(db_); }

  // The rows' compact JSON, or the refusal sentence and its standard-error line.
  template <typename... Parameters>
  std::string read(std::string_view sql, Parameters&&... parameters) {
    ::testing::internal::CaptureStderr();
    // The arguments are forwarded unchanged, so each parameter form (literal, string, view,
    // initializer list, span) reaches query_rows_json exactly as the test wrote it.
    const auto rows = query_rows_json(db_, sql, std::forward<Parameters>(parameters)...);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // On failure the refusal sentence and the captured log are joined with " | ", and the failure
    // tests match that joined text by its prefix.
    return rows ? rows->dump() : rows.error() + " | " + logged;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(RowsTest, ValuesMapByStorageClass) {
  // The dump orders keys by name, not by select order, so i, n, r and t appear alphabetically.
  EXPECT_EQ(read("SELECT 1 AS i, 2.5 AS r, 'x' AS t, NULL AS n"), R"([{"i":1,"n":null,"r":2.5,"t":"x"}])");
  // An infinite real has no JSON form and comes out as null, while the largest 64-bit integer
  // stays exact.
  EXPECT_EQ(read("SELECT 9223372036854775807 AS big, -1e999 AS low, 1e999 AS high"),
            R"([{"big":9223372036854775807,"high":null,"low":null}])");
  // When two columns share a name, the later value wins.
  EXPECT_EQ(read("SELECT 1 AS a, 2 AS a"), R"([{"a":2}])");
  // JSON built by SQL is still a text value, so it is escaped as a string rather than nested.
  EXPECT_EQ(read("SELECT json_object('k', 1) AS doc"), R"([{"doc":"{\"k\":1}"}])");
  // Bytes that are not valid UTF-8 come out as the replacement character, as the expected string
  // shows.
  EXPECT_EQ(read("SELECT CAST(x'41ff42c3' AS TEXT) AS t"),
            "[{\"t\":\"A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD\"}]");
  // Names are case-sensitive and ordered by bytes: "5", the expression text of the unnamed column,
  // comes first, "B" comes before "a", and the non-ASCII "á" comes last.
  EXPECT_EQ(read("SELECT 1 AS b, 2 AS B, 3 AS \"á\", 4 AS a, 5"), R"([{"5":5,"B":2,"a":4,"b":1,"á":3}])");
  EXPECT_EQ(read("SELECT 1 AS a WHERE 0"), "[]");
  EXPECT_EQ(read("SELECT column1 AS n FROM (VALUES (1),(2),(3))"), R"([{"n":1},{"n":2},{"n":3}])");
}

TEST_F(RowsTest, FailuresAnswerTheGeneralSentence) {
  const std::string general = std::string(kGeneralDbFailure) + " | Falha SQLite: ";
  // A blob column is refused, and the log names its index and name. rfind(prefix, 0) == 0 tests
  // for a prefix, and the streamed output shows the whole text if the check fails.
  EXPECT_EQ(read("SELECT x'00' AS b").rfind(general + "coluna 0 (b)", 0), 0u) << read("SELECT x'00' AS b");
  // A failure after some rows discards them.
  EXPECT_EQ(read("SELECT velno_search(column1) AS s FROM (VALUES ('A'),(NULL))"),
            general + "velno_search expects a text argument\n");
  EXPECT_EQ(read("SELEC 1").rfind(general + "near \"SELEC\"", 0), 0u);
  // An empty statement is refused rather than treated as a query with no rows.
  EXPECT_EQ(read(""), general + "instrução SQL vazia\n");
}

TEST_F(RowsTest, ParameterForms) {
  EXPECT_EQ(read("SELECT ?1 AS a", "Ação"), R"([{"a":"Ação"}])");
  const std::string owned = "dono";
  EXPECT_EQ(read("SELECT ?1 AS a", owned), R"([{"a":"dono"}])");
  EXPECT_EQ(
      read("SELECT ?1 AS a, ?2 AS b, ?3 AS c, ?4 AS d",
           std::initializer_list<SqlValue>{SqlValue{std::int64_t{-7}}, SqlValue{"t"}, SqlValue{std::nullopt},
                                           SqlValue{std::optional<std::string>("o")}}),
      R"([{"a":-7,"b":"t","c":null,"d":"o"}])");
  // An empty text is a text, also when its view holds no pointer.
  EXPECT_EQ(read("SELECT typeof(?1) AS t", std::string_view()), R"([{"t":"text"}])");
  const std::vector<SqlValue> list{std::optional<std::int64_t>(), 3};
  EXPECT_EQ(read("SELECT ?1 AS a, ?2 AS b", std::span<const SqlValue>(list)), R"([{"a":null,"b":3}])");
  // The parameter count must match exactly, in every form.
  const std::string wrong =
      std::string(kGeneralDbFailure) + " | Falha SQLite: número de parâmetros incorreto";
  // The count is checked in both directions: a missing value here, an extra literal on the next
  // line, and a short initializer list after that.
  EXPECT_EQ(read("SELECT ?1 AS a").rfind(wrong, 0), 0u);
  EXPECT_EQ(read("SELECT 1 AS a", "extra").rfind(wrong, 0), 0u);
  EXPECT_EQ(read("SELECT ?1, ?2", std::initializer_list<SqlValue>{1}).rfind(wrong, 0), 0u);
}

TEST_F(RowsTest, RowCursorStopsAtEndAndChecksColumnIndexes) {
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT 1 AS one", -1, &statement, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(statement, sqlite3_finalize);
  // Two names for a one-column row make index 1 out of range, and this is returned as an error,
  // not as a partial object.
  const auto too_many = row_to_json_object({"one", "two"}, statement);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().message, "índice de coluna inválido: 1");
  // The statement is reset so that the next call starts again at its single row.
  sqlite3_reset(statement);
  // A call that steps onto a row yields the object; the one after it finds no row.
  EXPECT_EQ(row_to_json_object({"one"}, statement).value()->dump(), R"({"one":1})");
  // Past the last row the result holds an empty optional, not an error.
  EXPECT_FALSE(row_to_json_object({"one"}, statement).value().has_value());
}

}  // namespace
}  // namespace velno::db
