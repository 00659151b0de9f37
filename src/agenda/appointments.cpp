// Appointment rows and the overlap rule (see appointments.hpp).
#include "agenda/appointments.hpp"

#include <chrono>

#include "agenda/rules.hpp"
#include "common/clock.hpp"
#include "common/expected.hpp"
#include "common/rfc3339.hpp"
#include "common/text.hpp"
#include "db/rows.hpp"
#include "json/canonical_json.hpp"

namespace velno::agenda {
namespace {

// Answered when the unit ids cannot be written as the JSON array that the search binds to ?6.
constexpr auto kInvalidResources = "Recursos inválidos.";
// The summary lists at most this many conflicts; decide_overlap still counts all of them in its
// sentence.
constexpr std::size_t kListedConflicts = 5;

// The overlap search. Besides the rule's own terms it bounds `starts_at` from below: an
// appointment lasts at most seven days, so one that ends after the new start began less than
// seven days before it, and the interval index then reads only those days.
constexpr auto kConflictsSql =
    "SELECT a.id,a.number,a.title,a.starts_at,a.ends_at,a.employee_name,a.vehicle_label,"
    "COALESCE((SELECT group_concat(ar.resource_name,' / ') FROM appointment_resources ar "
    "WHERE ar.appointment_id=a.id AND ar.resource_id IN(SELECT value FROM json_each(?6))),'') AS matching_resources "
    "FROM appointments a WHERE a.id<>?1 AND a.status IN('scheduled','arrived','in_progress') "
    "AND a.starts_at>?7 AND a.starts_at<?3 AND a.ends_at>?2 "
    "AND (a.vehicle_id=?4 OR (?5 IS NOT NULL AND a.employee_id=?5) OR EXISTS(SELECT 1 FROM appointment_resources ar "
    "WHERE ar.appointment_id=a.id AND ar.resource_id IN(SELECT value FROM json_each(?6)))) "
    "ORDER BY a.starts_at";

// The stored UTC form seven days before `stored` (itself in that form).
std::string seven_days_before(std::string_view stored) {
  // Text that does not parse as RFC 3339 skips the arithmetic below.
  const auto instant = parse_rfc3339(stored);
  if (!instant) return std::string(stored);  // the caller's own text; a bound that keeps everything
  // The bound moves back by the longest allowed appointment. The query's strict `a.starts_at>?7`
  // then drops only appointments that began before that point.
  return format_utc_seconds(instant->utc_seconds - std::chrono::seconds(kLongestAppointmentSeconds));
}

}  // namespace

// The join takes current_name and archived_at from the unit as it is now, beside the name and kind
// copied into the booking. A booking whose unit row is gone is not listed.
std::expected<nlohmann::json, std::string> load_bookings(sqlite3* db, std::string_view appointment_id) {
  return db::query_rows_json(db,
                             "SELECT ar.resource_id,ar.resource_name,ar.resource_kind,r.name AS current_name,"
                             "r.archived_at FROM appointment_resources ar JOIN agenda_resources r ON "
                             "r.id=ar.resource_id WHERE ar.appointment_id=?1 ORDER BY ar.resource_id",
                             appointment_id);
}

// A database failure passes through TRY unchanged; only an empty result becomes the not-found
// sentence.
std::expected<nlohmann::json, std::string> load_appointment(sqlite3* db, std::string_view id) {
  auto rows = TRY(db::query_rows_json(db, "SELECT * FROM appointments WHERE id=?1", id));
  if (rows.empty()) return std::unexpected(kAppointmentNotFound);
  nlohmann::json row = std::move(rows[0]);
  // The bookings are read with the same id, so `resources` always belongs to this row.
  row["resources"] = TRY(load_bookings(db, id));
  return row;
}

std::expected<nlohmann::json, std::string> find_conflicting_appointments(sqlite3* db, const OccupiedSlot& slot) {
  std::string units;
  // json_each(?6) expands this array text. An empty vector matches no unit and leaves only the
  // vehicle and employee terms.
  if (!json::append_canonical_json(units, nlohmann::json(slot.resource_ids))) {
    return std::unexpected(kInvalidResources);
  }
  const std::string lower_bound = seven_days_before(slot.starts_at);
  // The values bind in order as ?1 to ?7. Both overlap terms are strict, so an appointment from
  // 10:00 to 11:00 does not conflict with a slot from 11:00 to 12:00.
  return db::query_rows_json(db, kConflictsSql,
                             {slot.appointment_id, slot.starts_at, slot.ends_at, slot.vehicle_id, slot.employee_id,
                              units, lower_bound});
}

std::vector<std::string> summarize_conflict_resources(const nlohmann::json& conflicts) {
  std::vector<std::string> texts;
  for (const auto& conflict : conflicts) {
    const auto& matching = conflict["matching_resources"];
    // A conflict that shares only the vehicle or the employee has an empty matching_resources and
    // is left out.
    if (!matching.is_string() || matching.get_ref<const std::string&>().empty()) continue;
    // dump() writes the stored number as JSON, so 42 becomes "#42: ...".
    texts.push_back("#" + conflict["number"].dump() + ": " + matching.get<std::string>());
    if (texts.size() == kListedConflicts) break;
  }
  return texts;
}

std::expected<std::string, std::string> decide_overlap(const nlohmann::json& conflicts, bool allow_overlap,
                                                       std::string_view overlap_reason) {
  // No conflict needs no reason; the empty string is what gets stored.
  if (conflicts.empty()) return std::string();
  const std::string_view reason = trim_unicode_whitespace(overlap_reason);
  // The reason counts code points after trimming. "ok" has two, so it is refused even when the
  // overlap is allowed.
  if (allow_overlap && count_scalar_values(reason) >= 3) return std::string(reason);
  std::string list;
  for (const auto& text : summarize_conflict_resources(conflicts)) {
    if (!list.empty()) list += "; ";
    list += text;
  }
  // Reached when every conflict shared only the vehicle or the employee.
  if (list.empty()) list = "nenhum recurso físico coincidente";
  // The count covers all conflicts, not only the ones listed.
  return std::unexpected("Conflito com " + std::to_string(conflicts.size()) +
                         " atendimento(s) de veículo/responsável/recurso. Recursos: " + list +
                         ". Confirme a sobreposição e informe o motivo.");
}

}  // namespace velno::agenda
