// Writing the item rows of a draft revision.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <vector>

#include "estimates/records.hpp"

namespace velno::estimates {

// Inserts `items` into the draft `revision_id` at positions 0, 1, 2, … in list order, each
// under its own id or, without one, a new id. Runs inside the caller's write transaction; the
// first failing insert answers db_error_message's sentence and the caller rolls back.
std::expected<void, std::string> insert_estimate_items(sqlite3* db, const std::string& revision_id,
                                                       const std::vector<EstimateItem>& items);

}  // namespace velno::estimates
