// The cancelled estimate titles of the workshop by estimate, kept with the connection.
//
// An order's finance view lists the cancelled titles of its estimate, and no index reaches
// cancelled titles by their source: finding them walks every receivable title. The set only
// grows (a cancelled title is frozen and titles are never deleted: the schema refuses both),
// and every title change is made by a finance command that writes its row in the append-only
// finance event log in the same transaction. So the set is gathered once and kept with the
// head of that log (its last sequence and id); a different head gathers it again. A head
// written by a transaction that was rolled back cannot come back with the same id, so a set
// taken inside a writing transaction is kept too.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"

namespace velno::finance {

// The rowids of the cancelled estimate titles whose `source_id` is `estimate_id`, as the
// caller's transaction sees them. Reads only; on a failure the kept set stays as it was and
// the DbError is the answer.
std::expected<std::vector<std::int64_t>, db::DbError> cancelled_estimate_titles(sqlite3* db,
                                                                              std::string_view estimate_id);

}  // namespace velno::finance
