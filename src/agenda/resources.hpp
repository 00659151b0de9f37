// Agenda resources: the workshop's physical units (boxes, lifts, booths, equipment), their two
// change actions, and the booking of units by an appointment being saved. Everything here runs
// inside the caller's transaction and opens or ends none.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agenda/records.hpp"
#include "db/change_command.hpp"

namespace velno::agenda {

// The unit with exactly this id, every column plus `future_bookings` (bookings by active
// appointments that end after now). "Recurso não encontrado." when there is none; a database
// failure answers db_error_message's sentence. Reads only.
std::expected<nlohmann::json, std::string> load_agenda_resource(sqlite3* db, std::string_view id);

// Every unit, active ones first, then by name without regard to ASCII case, then by id, each
// as load_agenda_resource answers it. Reads only; db_error_message's sentence on failure.
std::expected<nlohmann::json, std::string> load_agenda_resources(sqlite3* db);

// The two resource actions of `change_agenda` (`resource_save`, `resource_archive`): each
// checks the unit's version, decodes and checks its payload, writes the unit, and leaves in
// `context` the unit's id as the event's target, the resource event table and the event's
// detail {payload, before, after}. A refusal answers its sentence and the caller rolls back.
std::expected<void, std::string> save_resource(const AgendaCommand& command, db::ChangeContext& context);
std::expected<void, std::string> archive_resource(const AgendaCommand& command, db::ChangeContext& context);

// The booking check of an appointment being saved: the list to book is `resource_ids`, or
// (none) the units it books now. At most 20, each a UUID, no repeats, each an existing unit;
// an archived unit may stay only where it is booked already and the appointment keeps its
// times (`new_or_moved` false). Answers the list, or the first failing rule's sentence.
std::expected<std::vector<std::string>, std::string> check_appointment_resources(
    sqlite3* db, std::string_view appointment_id, const std::optional<std::vector<std::string>>& resource_ids,
    bool new_or_moved);

// Removes the appointment's bookings of units not in `resource_ids`.
std::expected<void, std::string> prune_appointment_resources(sqlite3* db, std::string_view appointment_id,
                                                             const std::vector<std::string>& resource_ids);

// Books every listed unit the appointment does not book yet, copying its present name and
// kind, in list order; the first refusal answers agenda_constraint_message's sentence.
std::expected<void, std::string> insert_appointment_resources(sqlite3* db, std::string_view appointment_id,
                                                              const std::vector<std::string>& resource_ids);

}  // namespace velno::agenda
