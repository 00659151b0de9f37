// Reading the rows a growing table gained (see growing_tables.hpp).
#include "db/growing_tables.hpp"

namespace velno::db {
namespace {

// The id of the row at `rowid`, none when there is no such row.
std::expected<std::optional<std::string>, DbError> id_at(sqlite3* db, const GrowingTable& table, std::int64_t rowid) {
  auto row = TRY(Statement::prepare(db, table.id_at, {rowid}));
  if (!TRY(row.step())) return std::nullopt;
  return row.text(0);
}

}  // namespace

std::expected<std::optional<TablePosition>, DbError> read_rows_after(
    sqlite3* db, const GrowingTable& table, const TablePosition& from,
    const std::function<void(const Statement&)>& add_row) {
  if (from.rows > 0 && TRY(id_at(db, table, from.rowid)) != from.id) return std::nullopt;
  TablePosition to = from;
  auto rows = TRY(Statement::prepare(db, table.rows_after, {from.rowid}));
  while (TRY(rows.step())) {
    add_row(rows);
    to.rowid = rows.integer(0);
    ++to.rows;
  }
  auto count = TRY(Statement::prepare(db, table.count));
  TRY(count.step());
  if (count.integer(0) != to.rows) return std::nullopt;
  if (to.rowid != from.rowid) to.id = TRY(id_at(db, table, to.rowid)).value_or("");
  return to;
}

}  // namespace velno::db
