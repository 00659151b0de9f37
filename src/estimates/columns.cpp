// Integer column readers with the storage-class check.
#include "estimates/columns.hpp"

#include <string>

namespace velno::estimates {

std::expected<std::int64_t, db::DbError> column_integer(sqlite3_stmt* statement, int index) {
  // Only the INTEGER storage class passes; REAL, TEXT, BLOB and NULL refuse. For example, index 4
  // answers "coluna 4: esperado INTEGER".
  if (sqlite3_column_type(statement, index) != SQLITE_INTEGER) {
    return std::unexpected(db::other_error("coluna " + std::to_string(index) + ": esperado INTEGER"));
  }
  return sqlite3_column_int64(statement, index);
}

std::expected<std::optional<std::int64_t>, db::DbError> column_optional_integer(sqlite3_stmt* statement, int index) {
  // NULL becomes no value; every other class goes through the strict check above.
  if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::nullopt;
  return column_integer(statement, index);
}

}  // namespace velno::estimates
