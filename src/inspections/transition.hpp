// transition_inspection: completes a draft for good, freezing who and what it concerns (the
// InspectionSnapshot {customer, responsible, vehicle, workshop}), or cancels it with a reason.
#pragma once

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "db/lock.hpp"
#include "inspections/records.hpp"

namespace velno::inspections {

// Checks the input, loads the inspection and, for a completion, reads the registers and proves
// every active photo and thumbnail readable, all before "BEGIN IMMEDIATE" (the database file's
// folder holds the photos); then guards the version, appends the "completed" or "cancelled" row
// and updates the inspection in one transaction. Answers the InspectionDetail read after the
// commit. A refusal before the transaction writes nothing; one inside it rolls everything back.
std::expected<bridge::RawJson, std::string> transition_inspection(const Transition& input, db::DatabaseGuard& db);

}  // namespace velno::inspections
