// transition_inspection: completes a draft for good, freezing who and what it concerns (the
// InspectionSnapshot {customer, responsible, vehicle, workshop}), or cancels it with a reason.
#pragma once

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "db/lock.hpp"
#include "inspections/records.hpp"

namespace velno::inspections {

// Checks the input; then, in one "BEGIN IMMEDIATE" transaction, guards the inspection (unknown,
// closed, changed in another window), loads it and, for a completion, checks its draft values,
// reads the registers and proves every active photo and thumbnail readable (the database file's
// folder holds the photos), appends the "completed" or "cancelled" row and updates the
// inspection. Answers the InspectionDetail read after the commit. Any refusal writes nothing.
std::expected<bridge::RawJson, std::string> transition_inspection(const Transition& input, db::DatabaseGuard& db);

}  // namespace velno::inspections
