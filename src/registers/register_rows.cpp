// The customer and vehicle rows of the registers (see register_rows.hpp).
#include "registers/register_rows.hpp"

#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "json/json_text.hpp"

namespace velno::registers {
namespace {

// The order here is both the SELECT list and the key order of each JSON record; archived_at sits
// at index 9, which is the optional_column given to kCustomerShape below.
constexpr std::string_view kCustomerColumns[] = {"id",      "name",  "document",   "phone",      "email",
                                                 "address", "notes", "created_at", "updated_at", "archived_at"};
// year sits at index 5 (the shape's integer_column) and archived_at at index 10 (its
// optional_column).
constexpr std::string_view kVehicleColumns[] = {"id",    "customer_id", "plate",      "brand",      "model",      "year",
                                                "color", "notes",       "created_at", "updated_at", "archived_at"};

// The integer column is tested first, so it wins if a shape ever gave both indexes the same value;
// the customers' -1 never matches, because column indexes start at 0.
db::ColumnKind column_kind(const RegisterShape& shape, int column) {
  if (column == shape.integer_column) return db::ColumnKind::optional_i32;
  return column == shape.optional_column ? db::ColumnKind::optional_text : db::ColumnKind::text;
}

// The view points into the engine's own buffer and stays usable only until the row is stepped,
// reset or converted. The text is fetched before the byte count so the count measures the text
// form. A NULL gives an empty view.
std::string_view text_view(sqlite3_stmt* row, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(row, column))) : std::string_view();
}

std::expected<std::optional<Json>, db::DbError> read_one(sqlite3* db, const RegisterShape& shape,
                                                         std::string_view id) {
  auto statement = TRY(db::Statement::prepare(db, register_select_sql(shape, " WHERE id=?1"), {id}));
  // No matching row is an empty answer, not an error.
  if (!TRY(statement.step())) return std::nullopt;
  std::string text;
  // The single record goes through the same writer as the list rows, then is parsed back into a
  // Json value.
  TRY(append_register_row(text, statement.handle(), shape));
  return Json::parse(text);
}

}  // namespace

// -1 means the customers table has no integer column; 9 is archived_at.
const RegisterShape kCustomerShape{"customers", kCustomerColumns, -1, 9};
const RegisterShape kVehicleShape{"vehicles", kVehicleColumns, 5, 10};

// Columns are joined by bare commas and `tail` is appended verbatim, so it must start with a
// space. For example, customers with " WHERE id=?1" gives "SELECT id,name,…,archived_at FROM
// customers WHERE id=?1".
std::string register_select_sql(const RegisterShape& shape, std::string_view tail) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < shape.columns.size(); ++i) {
    if (i > 0) sql += ',';
    sql += shape.columns[i];
  }
  sql += " FROM ";
  sql += shape.table;
  sql += tail;
  return sql;
}

std::expected<void, db::DbError> append_register_row(std::string& out, sqlite3_stmt* row, const RegisterShape& shape) {
  for (int column = 0; column < static_cast<int>(shape.columns.size()); ++column) {
    out += column == 0 ? "{\"" : ",\"";
    out += shape.columns[static_cast<std::size_t>(column)];
    out += "\":";
    // The kind is checked before anything is read, so a mismatch returns with this column's key
    // and colon already in `out`.
    TRY(db::check_column(row, column, column_kind(shape, column)));
    // A NULL reaching this test has passed check_column, so it can only be in a column whose kind
    // allows NULL.
    if (sqlite3_column_type(row, column) == SQLITE_NULL) {
      out += "null";
    } else if (column == shape.integer_column) {
      json::append_json_integer(out, sqlite3_column_int64(row, column));
    } else {
      json::append_json_string_replacing(out, text_view(row, column));
    }
  }
  out += '}';
  return {};
}

std::expected<std::optional<Json>, db::DbError> read_customer(sqlite3* db, std::string_view id) {
  return read_one(db, kCustomerShape, id);
}

std::expected<std::optional<Json>, db::DbError> read_vehicle(sqlite3* db, std::string_view id) {
  return read_one(db, kVehicleShape, id);
}

// Resetting and clearing the bindings first lets a statement left mid-run or bound by an earlier
// call start afresh.
std::expected<std::int64_t, db::DbError> count_rows_by_id(sqlite3_stmt* statement, std::string_view id) {
  sqlite3* connection = sqlite3_db_handle(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  // SQLITE_TRANSIENT makes the engine copy the bytes, so `id` need not outlive the call; the
  // 64-bit length avoids an int cast.
  const int bound = sqlite3_bind_text64(statement, 1, id.data(), id.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (bound != SQLITE_OK) return std::unexpected(db::sqlite_error(connection, bound));
  const int rc = sqlite3_step(statement);
  std::expected<std::int64_t, db::DbError> result;
  if (rc == SQLITE_ROW) {
    result = sqlite3_column_int64(statement, 0);
  } else {
    // A count always yields one row, so SQLITE_DONE here means the statement was not such a count.
    result = std::unexpected(rc == SQLITE_DONE ? db::other_error("contagem sem linha") : db::sqlite_error(connection, rc));
  }
  // The reset runs on success and failure alike, so the statement is never left running between
  // calls.
  sqlite3_reset(statement);
  return result;
}

}  // namespace velno::registers
