// The events and decisions of one revision. Neither table has an index on its revision, and
// reading either whole on every load grows with every estimate the workshop ever made; these
// readers find a revision's rows from where they must lie instead, by what every estimate
// command keeps true:
//  - a revision's first event is its creation (`created` or `revision_created`), written in
//    the transaction that inserts the revision, so creation events follow the revisions' row
//    order;
//  - every other event of a revision is written with a raise of its `version`, so a revision
//    has exactly `version` events;
//  - a decision is written only with the move to approved, refused or cancelled, which ends
//    the revision's life, in the transaction of its last event.
// Where the rows do not show these marks (a creation event not found, fewer events than the
// version, no decision beside the last event) the readers fall back to reading the table whole.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"
#include "estimates/detail.hpp"

namespace velno::estimates {

// The revision's events, oldest first. `rowid` and `version` are the revision row's.
std::expected<std::vector<EstimateEvent>, db::DbError> read_revision_events(sqlite3* db, std::string_view revision_id,
                                                                           std::int64_t rowid, std::int64_t version);

// The revision's decisions, earliest recorded first; `status` and `events` are the revision's.
std::expected<std::vector<EstimateDecision>, db::DbError> read_revision_decisions(
    sqlite3* db, std::string_view revision_id, std::string_view status, const std::vector<EstimateEvent>& events);

}  // namespace velno::estimates
