// Agenda resources and bookings (see resources.hpp).
#include "agenda/resources.hpp"

#include <algorithm>

#include "agenda/appointments.hpp"
#include "agenda/rules.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "json/canonical_json.hpp"

namespace velno::agenda {
namespace {

// Answered both for a missing unit row and for an unknown id in a booking list.
constexpr auto kResourceNotFound = "Recurso não encontrado.";
// Answered when the caller's expected_version no longer matches the stored unit.
constexpr auto kResourceChanged = "Recurso alterado em outra janela. Atualize antes de confirmar.";
// The most units one appointment may book. The limit is checked before any unit is looked up.
constexpr std::size_t kMostBookedUnits = 20;

// The unit columns with their count of future active bookings; the caller adds the WHERE or
// ORDER BY. "now" is written in the appointments' own UTC form so the texts compare in order.
// The bookings are counted once for all units, from the appointments that end after now: an
// appointment lasts at most seven days, so those began less than seven days ago and the
// interval index reads only them, not every booking of ten years.
constexpr auto kResourceRowSql =
    "SELECT r.*,COALESCE(f.bookings,0) AS future_bookings FROM agenda_resources r LEFT JOIN ("
    "SELECT ar.resource_id,count(*) AS bookings FROM appointments a CROSS JOIN appointment_resources ar "
    "WHERE ar.appointment_id=a.id AND a.starts_at>strftime('%Y-%m-%dT%H:%M:%SZ','now','-7 days') "
    "AND a.ends_at>strftime('%Y-%m-%dT%H:%M:%SZ','now') AND a.status IN('scheduled','arrived','in_progress') "
    "GROUP BY ar.resource_id) f ON f.resource_id=r.id";

// Kinds outside this fixed list are refused by save_resource.
bool is_resource_kind(std::string_view kind) {
  constexpr std::string_view kKinds[] = {"box", "lift", "booth", "equipment", "other"};
  return std::ranges::find(kKinds, kind) != std::end(kKinds);
}

// A unit is archived exactly when archived_at holds a value; restoring sets it back to null.
bool is_archived(const nlohmann::json& resource) { return !resource["archived_at"].is_null(); }

// The unit named by the envelope with its version checked (the event's `before`), or null
// for a new unit.
std::expected<nlohmann::json, std::string> resource_before(const AgendaCommand& command, sqlite3* db) {
  // No entity_id means a new unit, and null becomes the event's `before`.
  if (!command.entity_id) return nullptr;
  auto resource = TRY(load_agenda_resource(db, *command.entity_id));
  // A missing expected_version is refused like a stale one.
  if (!command.expected_version || resource["version"] != *command.expected_version) {
    return std::unexpected(kResourceChanged);
  }
  return resource;
}

// Re-reads the written unit and leaves the event's target, table and detail in `context`.
std::expected<void, std::string> finish_resource_event(const AgendaCommand& command, db::ChangeContext& context,
                                                       nlohmann::json before) {
  // Unit events go to their own table instead of the appointments table named in the rules.
  context.events = db::EventTable::agenda_resources;
  context.detail["payload"] = command.payload;
  context.detail["before"] = std::move(before);
  // The unit is read back after the write, so `after` has the new version and the booking count.
  context.detail["after"] = TRY(load_agenda_resource(context.db, context.target_id));
  return {};
}

}  // namespace

std::expected<nlohmann::json, std::string> load_agenda_resource(sqlite3* db, std::string_view id) {
  // The WHERE clause is appended once, and the SQL string is kept for later calls.
  static const std::string sql = std::string(kResourceRowSql) + " WHERE r.id=?1";
  auto rows = TRY(db::query_rows_json(db, sql, id));
  if (rows.empty()) return std::unexpected(kResourceNotFound);
  return std::move(rows[0]);
}

std::expected<nlohmann::json, std::string> load_agenda_resources(sqlite3* db) {
  // Active units come first because false sorts before true. Then comes the name without regard to
  // case, with the id breaking ties.
  static const std::string sql =
      std::string(kResourceRowSql) + " ORDER BY r.archived_at IS NOT NULL,r.name COLLATE NOCASE,r.id";
  return db::query_rows_json(db, sql);
}

std::expected<void, std::string> save_resource(const AgendaCommand& command, db::ChangeContext& context) {
  // The version is checked before the payload is decoded, so a stale edit is refused even when its
  // payload is bad.
  auto before = TRY(resource_before(command, context.db));
  // Unit payloads also refuse a key given twice.
  const auto resource = TRY(decode_strict_payload<Resource>(command));
  TRY(check_text_length(resource.name, 1, 120));
  TRY(check_untrimmed_length(resource.notes, 0, 2000));
  if (!is_resource_kind(resource.kind)) return std::unexpected("Tipo de recurso inválido.");
  // An archived unit must be restored through resource_archive before it can be edited.
  if (!before.is_null() && is_archived(before)) return std::unexpected("Restaure o recurso antes de editar.");

  // The name is stored trimmed, the notes as sent.
  const std::string_view name = trim_unicode_whitespace(resource.name);
  auto written =
      before.is_null()
          ? db::execute(context.db, "INSERT INTO agenda_resources(id,name,kind,notes) VALUES(?1,?2,?3,?4)",
                        {context.target_id, name, resource.kind, resource.notes})
          : db::execute(context.db,
                        "UPDATE agenda_resources SET name=?2,kind=?3,notes=?4,version=version+1,"
                        "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                        {context.target_id, name, resource.kind, resource.notes});
  // A failure of either write is turned into a sentence by agenda_constraint_message.
  TRY(map_error(std::move(written), agenda_constraint_message));
  return finish_resource_event(command, context, std::move(before));
}

std::expected<void, std::string> archive_resource(const AgendaCommand& command, db::ChangeContext& context) {
  auto before = TRY(resource_before(command, context.db));
  // Archiving or restoring needs an existing unit.
  if (before.is_null()) return std::unexpected("Selecione recurso existente.");
  const auto archive = TRY(decode_strict_payload<Archive>(command));
  TRY(check_text_length(archive.notes, 3, 2000));
  // Archiving an archived unit, or restoring an active one, is refused.
  if (archive.archived == is_archived(before)) return std::unexpected("O recurso já está nessa situação.");
  // The CASE has no ELSE, so restoring (?2 = 0) writes null into archived_at.
  TRY(map_error(db::execute(context.db,
                            "UPDATE agenda_resources SET archived_at=CASE WHEN ?2 THEN "
                            "strftime('%Y-%m-%dT%H:%M:%fZ','now') END,version=version+1,"
                            "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                            {context.target_id, archive.archived ? 1 : 0}),
                agenda_constraint_message));
  return finish_resource_event(command, context, std::move(before));
}

// Returns the units to book: the given ids, or the current bookings when no list was given.
std::expected<std::vector<std::string>, std::string> check_appointment_resources(
    sqlite3* db, std::string_view appointment_id, const std::optional<std::vector<std::string>>& resource_ids,
    bool new_or_moved) {
  // A new appointment's id has no bookings, so `booked` stays empty.
  const auto bookings = TRY(load_bookings(db, appointment_id));
  std::vector<std::string> booked;
  for (const auto& booking : bookings) booked.push_back(booking["resource_id"].get<std::string>());
  std::vector<std::string> list = resource_ids ? *resource_ids : booked;

  // A list of 21 ids is refused before any id is parsed.
  if (list.size() > kMostBookedUnits) return std::unexpected("Selecione até vinte unidades físicas por atendimento.");
  // Only the unit's state matters here, not its count of bookings.
  auto unit = TRY(db::Statement::prepare(db, "SELECT archived_at IS NOT NULL FROM agenda_resources WHERE id=?1"));
  for (auto it = list.begin(); it != list.end(); ++it) {
    TRY(parse_record_id(*it));
    // A duplicate is searched for only among the entries before it, so the first copy passes and
    // the second is refused.
    if (std::find(list.begin(), it, *it) != it) return std::unexpected("Recurso repetido no atendimento.");
    // The prepared statement is reused; reset clears the previous step before the new bind.
    unit.reset();
    unit.bind(1, *it);
    if (!TRY(unit.step())) return std::unexpected(kResourceNotFound);
    const bool archived = unit.integer(0) != 0;
    // An archived unit passes only when the appointment already holds it and has not moved.
    // Keeping it at unchanged times passes; moving that appointment, or adding the unit to another
    // one, is refused.
    if (archived && (new_or_moved || std::ranges::find(booked, *it) == booked.end())) {
      return std::unexpected("Recurso arquivado não pode receber nova atribuição ou reagendamento.");
    }
  }
  return list;
}

std::expected<void, std::string> prune_appointment_resources(sqlite3* db, std::string_view appointment_id,
                                                             const std::vector<std::string>& resource_ids) {
  std::string units;
  // This is the same array form that the conflict search binds.
  if (!json::append_canonical_json(units, nlohmann::json(resource_ids))) {
    return std::unexpected("Recursos inválidos.");
  }
  // Deletes every booking whose unit is not in the list; an empty list deletes them all.
  TRY(map_error(db::execute(db,
                            "DELETE FROM appointment_resources WHERE appointment_id=?1 AND resource_id NOT "
                            "IN(SELECT value FROM json_each(?2))",
                            {appointment_id, units}),
                agenda_constraint_message));
  return {};
}

std::expected<void, std::string> insert_appointment_resources(sqlite3* db, std::string_view appointment_id,
                                                              const std::vector<std::string>& resource_ids) {
  // Each insert copies the unit's current name and kind into the booking.
  auto insert = TRY(db::Statement::prepare(
      db,
      "INSERT INTO appointment_resources(appointment_id,resource_id,resource_name,resource_kind) "
      "SELECT ?1,r.id,r.name,r.kind FROM agenda_resources r WHERE r.id=?2 AND NOT EXISTS(SELECT 1 FROM "
      "appointment_resources WHERE appointment_id=?1 AND resource_id=r.id)"));
  for (const auto& id : resource_ids) {
    insert.reset();
    insert.bind(1, appointment_id);
    insert.bind(2, id);
    // Pairs already booked are skipped by NOT EXISTS, and an id with no agenda_resources row
    // selects nothing to insert.
    TRY(map_error(insert.step(), agenda_constraint_message));
  }
  return {};
}

}  // namespace velno::agenda
