// The archive toggle shared by customers, vehicles and employees.
#include "registers/archive.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"

namespace velno::registers {
namespace {

// One statement per table: the table name is never built from input.
std::string_view archive_sql(ArchiveTable table) {
  // The three statements differ only in their table. When ?2 is true, coalesce keeps an existing
  // archived_at, so archiving twice does not move the timestamp. When ?2 is false, archived_at is
  // cleared. updated_at is set in both cases.
  switch (table) {
    case ArchiveTable::customers:
      return "UPDATE customers SET archived_at=CASE WHEN ?2 THEN "
             "coalesce(archived_at,strftime('%Y-%m-%dT%H:%M:%fZ','now')) ELSE NULL END,"
             "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1";
    case ArchiveTable::vehicles:
      return "UPDATE vehicles SET archived_at=CASE WHEN ?2 THEN "
             "coalesce(archived_at,strftime('%Y-%m-%dT%H:%M:%fZ','now')) ELSE NULL END,"
             "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1";
    case ArchiveTable::employees:
      return "UPDATE employees SET archived_at=CASE WHEN ?2 THEN "
             "coalesce(archived_at,strftime('%Y-%m-%dT%H:%M:%fZ','now')) ELSE NULL END,"
             "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1";
  }
  // This line is reached only by a value outside the three enumerators; it yields an empty
  // statement.
  return {};
}

}  // namespace

std::expected<void, std::string> set_archived(sqlite3* db, ArchiveTable table, const ArchiveInput& input,
                                              std::string_view not_found) {
  TRY(parse_record_id(input.id));
  // `archived` is bound as 0 or 1. The update touches the row even when its state does not change,
  // so a matching id always counts one changed row.
  const int changed = TRY(db::execute(db, archive_sql(table), {input.id, std::int64_t{input.archived}}));
  // Zero changed rows means no row has this id, and the caller's `not_found` sentence is returned.
  if (changed != 1) return std::unexpected(std::string(not_found));
  return {};
}

}  // namespace velno::registers
