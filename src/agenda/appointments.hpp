// Appointments as the agenda reads them: the appointment row with its bookings, and the
// overlap search with the decision that accepts a conflict only with a stated reason.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velno::agenda {

// The appointment with exactly this id: every column under its name plus `resources` (its
// booking rows). "Agendamento não encontrado." when there is none; a database failure answers
// db_error_message's sentence. Reads only.
std::expected<nlohmann::json, std::string> load_appointment(sqlite3* db, std::string_view id);

// The booking rows of one appointment ({resource_id, resource_name, resource_kind,
// current_name, archived_at}, in `resource_id` order). Reads only; db_error_message's sentence
// on failure.
std::expected<nlohmann::json, std::string> load_bookings(sqlite3* db, std::string_view appointment_id);

// What an appointment being saved would occupy.
struct OccupiedSlot {
  std::string_view appointment_id;  // excluded from the search (a new one matches nothing)
  std::string_view starts_at;       // stored UTC form
  std::string_view ends_at;
  std::string_view vehicle_id;
  std::optional<std::string_view> employee_id;
  const std::vector<std::string>& resource_ids;
};

// The other active appointments that overlap the slot's half-open interval and share its
// vehicle, its responsible employee (when it has one) or one of its units, in start order:
// {id, number, title, starts_at, ends_at, employee_name, vehicle_label, matching_resources}.
// Reads only; db_error_message's sentence on failure.
std::expected<nlohmann::json, std::string> find_conflicting_appointments(sqlite3* db, const OccupiedSlot& slot);

// "#<number>: <matching_resources>" for the first five conflicts that share units.
std::vector<std::string> summarize_conflict_resources(const nlohmann::json& conflicts);

// The reason to store: empty without conflicts; with conflicts, the trimmed reason when the
// overlap is allowed and the reason holds at least 3 characters, else the conflict sentence.
std::expected<std::string, std::string> decide_overlap(const nlohmann::json& conflicts, bool allow_overlap,
                                                       std::string_view overlap_reason);

}  // namespace velno::agenda
