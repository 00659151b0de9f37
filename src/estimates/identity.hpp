// The identity snapshot of an estimate revision: what its customer, vehicle, responsible
// employee, inspection (with its active damages) and the workshop hold now, as one JSON object.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "estimates/records.hpp"

namespace velno::estimates {

// The identity of the revision whose references `revision` holds (`customer_id`,
// `vehicle_id`, `employee_id`, `inspection_id`; nothing else is read), as compact JSON text
// with its members in ascending byte order at every level. Archived records and cancelled
// inspections are copied like any other. A missing row, a column of another storage class or
// any other read failure answers db_error_message's sentence and no partial object. Reads only.
std::expected<std::string, std::string> estimate_identity_snapshot(sqlite3* db, const EstimateInput& revision);

}  // namespace velno::estimates
