// The inspection lists: every inspection, or one employee's, newest number first, as
// InspectionSummary rows (id, number, vehicle_id, plate, vehicle, customer, status,
// responsible, employee_id, created_at, completed_at) with the registers' current plate, vehicle
// and customer names. No paging: the answer holds every matching inspection.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/answer.hpp"
#include "bridge/record_id.hpp"

namespace velno::inspections {

// The summaries of every inspection (no employee) or of the inspections whose employee_id is
// exactly `employee_id`, as a JSON array text. Reads only; a failure answers the
// db_error_message sentence.
std::expected<bridge::RawJson, std::string> list_inspection_summaries(sqlite3* db,
                                                                      std::optional<std::string_view> employee_id);

// Command `list_inspections`, kept with the connection while the database is unchanged.
std::expected<bridge::RawJson, std::string> list_inspections(sqlite3* db);

// Command `list_employee_inspections`: the employee id was checked as an identifier before the
// lock was taken (bridge::check_record_id); an id naming no employee answers an empty list.
std::expected<bridge::RawJson, std::string> list_employee_inspections(const bridge::RecordId& input, sqlite3* db);

}  // namespace velno::inspections
