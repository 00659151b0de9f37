// The append-only event rows of estimate revisions.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string_view>

#include "db/db_error.hpp"

namespace velno::estimates {

// Appends one event to `revision_id` inside the caller's write transaction. `detail` is the
// event's JSON object, already in the value form (compact, members in byte order); `sequence`
// and `created_at` take their defaults. On failure nothing is written and the error is
// answered (the caller rolls back).
std::expected<void, db::DbError> append_estimate_event(sqlite3* db, std::string_view revision_id,
                                                      std::string_view action, std::string_view detail);

}  // namespace velno::estimates
