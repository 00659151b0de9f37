// Listing estimates: one short row per estimate, from its latest revision.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"

namespace velno::estimates {

// Command `list_estimates`: every estimate's latest revision as `EstimateSummary` ({id,
// estimate_id, number, revision, status, customer, vehicle, plate, issue_date, valid_until,
// total}), the most recently created revision first, equal instants by ascending id. Each row
// shows what get_estimate would answer for that revision at this moment: the names frozen in
// its snapshot or, without one, the registers' current ones, and the total computed now. A
// revision that get_estimate could not load fails the whole list with the loader's sentence.
// Reads only, in one read transaction; kept with the connection while the database is unchanged.
std::expected<bridge::RawJson, std::string> list_estimates(sqlite3* db);

}  // namespace velno::estimates
