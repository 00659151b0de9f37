// The inspection lists (see list.hpp).
//
// One employee's list filters through the index on employee_id ("WHERE i.employee_id=?1")
// instead of the general statement's "(?1 IS NULL OR i.employee_id=?1)", which no index can
// serve and which would read every inspection of the workshop for one employee; the tests keep
// the general statement as the reference for both.
#include "inspections/list.hpp"

#include "common/expected.hpp"
#include "db/kept_answer.hpp"
#include "db/statement.hpp"
#include "inspections/object_writer.hpp"

namespace velno::inspections {
namespace {

constexpr db::KeptSlot<db::KeptAnswer> kKeptList{"velno.inspections.list"};

constexpr std::string_view kSummaryColumns =
    "SELECT i.id,i.number,i.vehicle_id,v.plate,v.brand||' '||v.model,c.name,i.status,i.responsible,i.created_at,"
    "i.completed_at,i.employee_id FROM inspections i JOIN vehicles v ON v.id=i.vehicle_id "
    "JOIN customers c ON c.id=v.customer_id ";

std::string_view column_view(sqlite3_stmt* row, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(row, column))) : std::string_view();
}

void append_optional(ObjectWriter& object, std::string_view key, sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) {
    object.null(key);
  } else {
    object.text(key, column_view(row, column));
  }
}

}  // namespace

std::expected<bridge::RawJson, std::string> list_inspection_summaries(sqlite3* db,
                                                                      std::optional<std::string_view> employee_id) {
  std::string sql(kSummaryColumns);
  sql += employee_id ? "WHERE i.employee_id=?1 ORDER BY i.number DESC" : "ORDER BY i.number DESC";
  auto statement = TRY(db::Statement::prepare(db, sql));
  if (employee_id) statement.bind(1, *employee_id);
  sqlite3_stmt* row = statement.handle();
  std::string out = "[";
  bool first = true;
  while (TRY(statement.step())) {
    if (!first) out += ',';
    first = false;
    ObjectWriter summary(out);
    summary.text("id", column_view(row, 0))
        .integer("number", sqlite3_column_int64(row, 1))
        .text("vehicle_id", column_view(row, 2))
        .text("plate", column_view(row, 3))
        .text("vehicle", column_view(row, 4))
        .text("customer", column_view(row, 5))
        .text("status", column_view(row, 6))
        .text("responsible", column_view(row, 7));
    append_optional(summary, "employee_id", row, 10);
    summary.text("created_at", column_view(row, 8));
    append_optional(summary, "completed_at", row, 9);
  }
  out += ']';
  return bridge::RawJson{std::move(out)};
}

std::expected<bridge::RawJson, std::string> list_inspections(sqlite3* db) {
  const auto read = [db]() -> std::expected<std::string, std::string> {
    auto list = list_inspection_summaries(db, std::nullopt);
    if (!list) return std::unexpected(std::move(list.error()));
    return std::move(list->text);
  };
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptList, "", read))};
}

std::expected<bridge::RawJson, std::string> list_employee_inspections(const bridge::RecordId& input, sqlite3* db) {
  return list_inspection_summaries(db, input.id);
}

}  // namespace velno::inspections
