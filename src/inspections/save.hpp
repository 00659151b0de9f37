// save_inspection: creates a draft or saves the edited state of one (header, responsible
// employee, frozen checklist template, whole checklist, damages added, changed or removed, and
// the metadata of the photos already imported), with one history row per observable change.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "inspections/records.hpp"

namespace velno::inspections {

// Validates the record first (its sentence, no transaction opened), then in one "BEGIN
// IMMEDIATE" transaction guards, resolves the responsible name from the employee register,
// writes and appends the history rows; answers the InspectionDetail read after the commit (a
// new inspection is answered with version 2). Any refusal or failure before the commit leaves
// the database exactly as it was; a failure of the final read is answered although the save
// stays committed.
std::expected<bridge::RawJson, std::string> save_inspection(const InspectionInput& input, sqlite3* db);

}  // namespace velno::inspections
