// The edit guard, version bump, history row and active photos (see edit_guard.hpp).
#include "inspections/edit_guard.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"

namespace velno::inspections {

using db::Statement;

// Checks run in order: the id, then existence, then status, then version. For example, a completed
// inspection at version 7 with expected 7 is refused as closed, and a draft at version 8 with
// expected 7 is refused as changed.
std::expected<void, std::string> check_editable_inspection(sqlite3* db, std::string_view id,
                                                           std::int64_t expected_version) {
  TRY(parse_record_id(id));
  // The guard only reads, so success leaves the database as it was.
  auto row = TRY(Statement::prepare(db, "SELECT status,version FROM inspections WHERE id=?1", {id}));
  if (!TRY(row.step())) return std::unexpected(kInspectionNotFound);
  // A closed inspection is refused as such, whatever the version the page holds.
  if (row.text_view(0) != "draft") return std::unexpected(kInspectionClosed);
  if (row.integer(1) != expected_version) return std::unexpected(kInspectionChanged);
  return {};
}

std::expected<void, std::string> bump_inspection_version(sqlite3* db, std::string_view id) {
  // The result is not checked for a changed row, so an unknown id passes silently; updated_at is
  // UTC with milliseconds.
  TRY(db::execute(db,
                  "UPDATE inspections SET version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                  {id}));
  return {};
}

std::expected<void, std::string> append_inspection_history(sqlite3* db, std::string_view inspection_id,
                                                           std::string_view action, std::string_view actor,
                                                           std::string_view detail) {
  // Trimming is used only for the emptiness test; a non-empty actor is stored as given,
  // surrounding spaces included.
  const std::string_view stored_actor = trim_unicode_whitespace(actor).empty() ? kActorNotInformed : actor;
  TRY(db::execute(db, "INSERT INTO inspection_history(inspection_id,action,actor,detail) VALUES(?1,?2,?3,?4)",
                  {inspection_id, action, stored_actor, detail}));
  return {};
}

std::expected<std::string, std::string> inspection_responsible(sqlite3* db, std::string_view id) {
  auto row = TRY(Statement::prepare(db, "SELECT responsible FROM inspections WHERE id=?1", {id}));
  // A missing row gives the database sentence here, not kInspectionNotFound.
  if (!TRY(row.step())) return std::unexpected(db::db_error_message(db::other_error("vistoria: nenhuma linha")));
  return row.text(0);
}

std::expected<std::vector<std::string>, std::string> active_photo_ids(sqlite3* db, std::string_view inspection_id) {
  // There is no ORDER BY, so callers must not rely on the order of the ids.
  auto rows = TRY(Statement::prepare(db, "SELECT id FROM inspection_photos WHERE inspection_id=?1 AND removed_at IS NULL",
                                     {inspection_id}));
  std::vector<std::string> ids;
  while (TRY(rows.step())) ids.push_back(rows.text(0));
  return ids;
}

}  // namespace velno::inspections
