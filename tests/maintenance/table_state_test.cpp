// Fingerprints: the fixed digest input (worked example and value table against digests computed
// independently), rowid order, quoted names, known columns, the recorded-state comparison and
// the SQL token lists of the schema description.
#include <gtest/gtest.h>

#include "maintenance/schema_description.hpp"
#include "maintenance/sha256.hpp"
#include "maintenance/table_state.hpp"
#include "support/schema_db.hpp"

namespace velno::test {
namespace {

using maintenance::table_state;
using Columns = std::optional<std::vector<std::string>>;

// Checks table_state against SchemaDb handles: it digests a table's rows into a TableState of
// column names, row count and SHA-256. compare_table_states, sql_tokens and describe_schema are
// checked too. The long-table test rebuilds the row text, which shows the encoding: each row is a
// JSON array line ending in a newline, integers bare and text as an object with a "text" key. This
// constant is the SHA-256 of zero bytes, which a table with no rows must produce.
constexpr auto kEmptyTableSha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// state() records a failed assertion but still returns a default TableState, so the caller's
// comparisons run; refusal() returns the error sentence, or an empty string on success.
class TableStates : public ::testing::Test {
 protected:
  SchemaDb db{0};
  maintenance::TableState state(std::string_view table, Columns known = {}) {
    auto result = table_state(db.handle(), table, known);
    EXPECT_TRUE(result) << result.error();
    return result.value_or(maintenance::TableState{});
  }
  std::string refusal(std::string_view table, Columns known = {}) {
    auto result = table_state(db.handle(), table, known);
    return result ? "" : result.error();
  }
};

// One row covers text, a negative integer, a real, NULL and a blob; the columns come back in
// declaration order.
TEST_F(TableStates, HashesTheWorkedExample) {
  db.exec("CREATE TABLE t(a, b, c, d, e); INSERT INTO t VALUES('a1', -3, 1.5, NULL, x'00ff');");
  const auto t = state("t");
  EXPECT_EQ(t.columns, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(t.rows, 1u);
  EXPECT_EQ(t.sha256, "b30d6deca1d8b2949b2203ea5c72d7578b3c50b786cdc98bdb3e8de2feefd1cd");
}

// The nine values would collide under a loose encoding: NULL, empty text and empty blob; integer
// 1, real 1.0 and text "1"; real 0.0 and -0.0; and text with tab, quote, backslash, non-ASCII
// letters and a control byte. One digest over all of them pins each as encoded apart.
TEST_F(TableStates, EncodesEachStorageClassApart) {
  db.exec("CREATE TABLE vals(v); CREATE TABLE empty_table(x INTEGER, y TEXT)");
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "INSERT INTO vals VALUES(?1)", -1, &insert, nullptr), SQLITE_OK);
  const auto add = [&](auto bind) {
    bind(insert);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    // Resetting lets the same prepared statement be stepped again; the next call's bind replaces
    // the value.
    sqlite3_reset(insert);
  };
  add([](sqlite3_stmt* s) { sqlite3_bind_null(s, 1); });
  add([](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "", 0, SQLITE_TRANSIENT); });
  add([](sqlite3_stmt* s) { sqlite3_bind_zeroblob(s, 1, 0); });
  add([](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, 1); });
  add([](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, 1.0); });
  add([](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "1", 1, SQLITE_TRANSIENT); });
  add([](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, 0.0); });
  add([](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, -0.0); });
  add([](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "t\tq\"b\\a\xC3\xA7\xC3\xA3o\x1f", -1, SQLITE_TRANSIENT); });
  sqlite3_finalize(insert);
  EXPECT_EQ(state("vals").sha256, "3d2fe69aaf34c1c1c8dfc9b9d82335bd2fbea2d94a12782f5b5b5eeee0c30d05");
  // state() is called a second time here and reads the table anew.
  EXPECT_EQ(state("vals").rows, 9u);

  // A table with no rows still reports its declared columns, and its digest is that of no bytes.
  const auto empty = state("empty_table");
  EXPECT_EQ(empty.rows, 0u);
  EXPECT_EQ(empty.sha256, kEmptyTableSha);
  EXPECT_EQ(empty.columns, (std::vector<std::string>{"x", "y"}));

  // Invalid bytes after a plain prefix, an encoded surrogate, a truncated sequence.
  for (const char* bytes : {"x'61ff'", "x'61626364c3a7eda080'", "x'c3'"}) {
    // CAST of a blob to TEXT stores the bytes unchanged, which lets invalid UTF-8 reach the table.
    // table_state then refuses the whole table instead of hashing it.
    db.exec(std::string("DELETE FROM vals; INSERT INTO vals VALUES(CAST(") + bytes + " AS TEXT))");
    EXPECT_EQ(refusal("vals"), "Texto SQLite inválido.") << bytes;
  }
}

// Row lines reach the digest in blocks: a table whose lines run over several blocks hashes as
// its lines one after the other.
TEST_F(TableStates, HashesLongTablesAsTheirLinesInOrder) {
  // The recursive CTE numbers 30000 rows, enough for the row text to run over several blocks.
  db.exec("CREATE TABLE many(n, t); WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 30000) "
          "INSERT INTO many SELECT n, 'linha ' || n FROM k");
  // The expected digest covers the row lines simply joined, so splitting into blocks must not add
  // or drop bytes at the seams.
  std::string lines;
  for (int n = 1; n <= 30000; ++n) {
    lines += "[" + std::to_string(n) + ",{\"text\":\"linha " + std::to_string(n) + "\"}]\n";
  }
  const auto many = state("many");
  EXPECT_EQ(many.rows, 30000u);
  EXPECT_EQ(many.sha256, maintenance::sha256_hex(lines));
}

// Rows are read in rowid order, but a bare rowid is not hashed. plain and moved differ only in
// rowid and hash alike, while swapped holds the same values in reverse order and hashes
// differently. An INTEGER PRIMARY KEY column aliases the rowid, so its values do change the
// digest.
TEST_F(TableStates, FollowsRowidOrderAndHashesTheRowidOnlyThroughAnAlias) {
  db.exec("CREATE TABLE plain(v); INSERT INTO plain(rowid, v) VALUES(1,'a'),(2,'b');"
          "CREATE TABLE moved(v); INSERT INTO moved(rowid, v) VALUES(10,'a'),(20,'b');"
          "CREATE TABLE swapped(v); INSERT INTO swapped(rowid, v) VALUES(1,'b'),(2,'a');"
          "CREATE TABLE keyed(id INTEGER PRIMARY KEY, v); INSERT INTO keyed VALUES(1,'a'),(2,'b');"
          "CREATE TABLE keyed_moved(id INTEGER PRIMARY KEY, v); INSERT INTO keyed_moved VALUES(10,'a'),(20,'b');");
  EXPECT_EQ(state("plain").sha256, state("moved").sha256);
  EXPECT_NE(state("plain").sha256, state("swapped").sha256);
  EXPECT_NE(state("keyed").sha256, state("keyed_moved").sha256);
}

TEST_F(TableStates, QuotesNamesAndHonoursKnownColumns) {
  // Names with a double quote test the quoting: SQL doubles the quote, while the returned column
  // names hold it once.
  db.exec(R"(CREATE TABLE "we""ird"("a""b", c, d); INSERT INTO "we""ird" VALUES(1, 2, 3);)");
  EXPECT_EQ(state("we\"ird").columns, (std::vector<std::string>{"a\"b", "c", "d"}));
  EXPECT_EQ(maintenance::quote_sql_identifiers({"customers", "a\"b"}),
            (std::vector<std::string>{"\"customers\"", "\"a\"\"b\""}));

  // Known columns choose which columns are read and in what order: d then a"b gives the single
  // line [3,1].
  const auto known = state("we\"ird", std::vector<std::string>{"d", "a\"b"});
  EXPECT_EQ(known.columns, (std::vector<std::string>{"d", "a\"b"}));
  EXPECT_EQ(known.sha256, maintenance::sha256_hex("[3,1]\n"));
  // The added column is outside the known list, so the state still equals the one taken before the
  // change.
  db.exec(R"(ALTER TABLE "we""ird" ADD COLUMN later DEFAULT 9)");
  EXPECT_EQ(state("we\"ird", std::vector<std::string>{"d", "a\"b"}), known);

  // A known column must exist under exactly that name: "C" is refused against column c, and so is
  // any column of a missing table. An empty known list, or no list for a missing table, gets the
  // no-known-columns sentence.
  EXPECT_EQ(refusal("we\"ird", std::vector<std::string>{"C"}), maintenance::kColumnNotPreserved);
  EXPECT_EQ(refusal("missing", std::vector<std::string>{"a"}), maintenance::kColumnNotPreserved);
  EXPECT_EQ(refusal("we\"ird", std::vector<std::string>{}), "Tabela sem colunas conhecidas no backup.");
  EXPECT_EQ(refusal("missing"), "Tabela sem colunas conhecidas no backup.");
}

// The record holds a, app_maintenance and b. Changing app_maintenance and adding an unrecorded
// table still compare equal. Once b and then a change, the error names a.
TEST_F(TableStates, ComparesRecordedTablesButTheMaintenanceRow) {
  db.exec("CREATE TABLE a(v); CREATE TABLE app_maintenance(v); CREATE TABLE b(v);"
          "INSERT INTO a VALUES(1); INSERT INTO b VALUES(2); INSERT INTO app_maintenance VALUES(3);");
  maintenance::SqlState recorded;
  for (const char* name : {"a", "app_maintenance", "b"}) recorded.tables[name] = state(name);
  db.exec("UPDATE app_maintenance SET v = 4; CREATE TABLE unrecorded(v); INSERT INTO unrecorded VALUES(1)");
  EXPECT_TRUE(maintenance::compare_table_states(db.handle(), recorded));
  db.exec("INSERT INTO b VALUES(5); INSERT INTO a VALUES(5)");
  EXPECT_EQ(maintenance::compare_table_states(db.handle(), recorded).error(),
            "A tabela a não foi preservada na cópia de restauração.");
}

// Keywords and bare names are lowercased, and whitespace and both comment forms are dropped, even
// an unterminated block comment. Quoted text keeps its case and quotes. A bracket name ends at the
// first ], and a lone backtick or double quote runs to the end as one token. A no-break space
// separates tokens, while non-ASCII letters join a name and are lowercased.
TEST(SqlTokens, DropWhitespaceCommentsAndKeywordCaseButKeepQuotedText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(maintenance::sql_tokens("CREATE TABLE \"Foo Bar\"(Id INTEGER, -- note\nx TEXT)"),
            (V{"create", "table", "\"Foo Bar\"", "(", "id", "integer", ",", "x", "text", ")"}));
  EXPECT_EQ(maintenance::sql_tokens("a/*x*/b /* open"), (V{"a", "b"}));
  EXPECT_EQ(maintenance::sql_tokens("'it''s' [a]b] `q"), (V{"'it''s'", "[a]", "b", "]", "`q"}));
  EXPECT_EQ(maintenance::sql_tokens("x - y / z\xC2\xA0" "Ação_1"), (V{"x", "-", "y", "/", "z", "ação_1"}));
  EXPECT_EQ(maintenance::sql_tokens("\""), (V{"\""}));
}

// b differs from a only in case, spacing and a comment, so their descriptions match. c changes
// case inside a quoted name, so it does not match. The raw sqlite_schema rows of a and b still
// hash differently because the stored SQL text differs.
TEST(SchemaDescription, EqualsAcrossLayoutButNotAcrossQuotedNames) {
  SchemaDb a{0}, b{0}, c{0};
  a.exec("CREATE TABLE t(x TEXT UNIQUE, \"Y\" INTEGER)");
  b.exec("create   table t(\n  x text unique, -- c\n  \"Y\" integer)");
  c.exec("CREATE TABLE t(x TEXT UNIQUE, \"y\" INTEGER)");
  const auto da = maintenance::describe_schema(a.handle()), db_ = maintenance::describe_schema(b.handle()),
             dc = maintenance::describe_schema(c.handle());
  ASSERT_TRUE(da && db_ && dc);
  EXPECT_EQ(*da, *db_);
  EXPECT_NE(*da, *dc);
  // The automatic index of UNIQUE has no SQL.
  EXPECT_FALSE(da->at({"index", "sqlite_autoindex_t_1", "t"}).has_value());
  const auto schema_a = table_state(a.handle(), "sqlite_schema", std::vector<std::string>{"type", "name", "tbl_name", "sql"});
  const auto schema_b = table_state(b.handle(), "sqlite_schema", std::vector<std::string>{"type", "name", "tbl_name", "sql"});
  EXPECT_NE(schema_a->sha256, schema_b->sha256);
}

}  // namespace
}  // namespace velno::test
