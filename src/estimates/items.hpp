// Writing the item rows of a draft revision.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <vector>

#include "estimates/records.hpp"

namespace velno::estimates {

// Inserts `items` into the draft `revision_id`, which has none yet, at positions 0, 1, 2, …
// in list order, each under its own id or, without one, a new id. Runs inside the caller's
// write transaction; a failure answers db_error_message's sentence and the caller rolls back.
std::expected<void, std::string> insert_estimate_items(sqlite3* db, const std::string& revision_id,
                                                       const std::vector<EstimateItem>& items);

// Makes the items of the draft `revision_id` exactly `items` at positions 0, 1, 2, …: the rows
// that deleting every item and inserting the list would leave, ids included. A line sent back
// with its id is updated in place rather than deleted and inserted again: deleting an item
// makes the engine look for service-order tasks and materials naming it, through tables
// without an index on that column, so each deletion reads them whole. Failures as above.
std::expected<void, std::string> replace_estimate_items(sqlite3* db, const std::string& revision_id,
                                                        const std::vector<EstimateItem>& items);

}  // namespace velno::estimates
