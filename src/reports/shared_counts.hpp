// The two whole-database counts of the estimate reports, regardless of any filter: approvals
// without an informed date, and issued estimates without a well-formed issue event. Both are
// kept with the connection while the tables they read stay unchanged.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>

namespace velno::reports {

// Latest approved revisions (per estimate) without an `approved` decision whose occurred_at has
// at least ten characters. A failure answers db_error_message's sentence.
std::expected<std::int64_t, std::string> count_undated_approvals(sqlite3* db);

// Estimates with a revision holding a snapshot but no issue event whose recording instant is
// well formed. A failure answers db_error_message's sentence.
std::expected<std::int64_t, std::string> count_untracked_emissions(sqlite3* db);

}  // namespace velno::reports
