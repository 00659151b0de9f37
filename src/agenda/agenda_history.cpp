// The agenda's event-log pages (see agenda_history.hpp).
#include "agenda/agenda_history.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/rows.hpp"

namespace velno::agenda {
namespace {

constexpr std::uint64_t kLargestHistoryOffset = 1'000'000;

std::expected<nlohmann::json, std::string> history_page(const AgendaHistory& input, sqlite3* db,
                                                        std::string_view sql) {
  // The id is checked first, so a malformed id is refused before the offset is looked at.
  TRY(parse_record_id(input.id));
  if (input.offset > kLargestHistoryOffset) return std::unexpected("Página inválida.");
  // ?1 is bound to the id and ?2 to the offset.
  return db::query_rows_json(db, sql, {input.id, static_cast<std::int64_t>(input.offset)});
}

}  // namespace

std::expected<nlohmann::json, std::string> load_agenda_history(const AgendaHistory& input, sqlite3* db) {
  return history_page(input, db,
                      "SELECT id,action,detail,employee_name,created_at FROM appointment_events WHERE "
                      "appointment_id=?1 ORDER BY sequence DESC LIMIT 50 OFFSET ?2");
}

// This differs from load_agenda_history only in the table and the key column it reads.
std::expected<nlohmann::json, std::string> load_agenda_resource_history(const AgendaHistory& input, sqlite3* db) {
  return history_page(input, db,
                      "SELECT id,action,detail,employee_name,created_at FROM agenda_resource_events WHERE "
                      "resource_id=?1 ORDER BY sequence DESC LIMIT 50 OFFSET ?2");
}

}  // namespace velno::agenda
