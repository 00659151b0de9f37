// The checks of an estimate revision against the registers and the inspections, run inside
// the caller's write transaction (saving a draft, issuing it).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "estimates/records.hpp"

namespace velno::estimates {

// Customer and vehicle active and belonging together; the employee present when required and
// active when named; every source damage of an inspection of the same vehicle (removed ones
// too); the inspection of the vehicle. Answers the first failing check's sentence, or
// db_error_message's sentence for a failed read. Reads only; the caller rolls back.
std::expected<void, std::string> check_estimate_references(sqlite3* db, const EstimateInput& input,
                                                           bool employee_required);

}  // namespace velno::estimates
