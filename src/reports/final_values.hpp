// Values that never change once final, kept with the connection for the reports' statements. Each
// kind NAME is answered by three SQL functions:
//   velno_NAME_kept(key): 1 when the key's value is kept, else 0;
//   velno_NAME(key): the kept value;
//   velno_keep_NAME(key, ..., value): `value`, kept when the kind finds it final.
// The kinds:
//   approved_total(revision_id, status, total): a revision's snapshot total, final once the
//     revision left draft (the schema refuses changing its snapshot, and no revision goes back to
//     draft);
//   estimate_approved(estimate_id, approved), estimate_ordered(estimate_id, ordered): whether an
//     estimate has an approved revision, and an order made from one, final once true (approved is
//     a last status, and revisions and orders are never deleted nor moved to another estimate or
//     revision).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// The total of the revision `r` through the kept totals.
inline constexpr auto kApprovedTotal =
    "CASE WHEN velno_approved_total_kept(r.id) THEN velno_approved_total(r.id) ELSE "
    "velno_keep_approved_total(r.id,r.status,json_extract(r.snapshot,'$.totals.total')) END";

// Registers the functions once. Another connection's commit drops the kept values: a restore
// written through one may bring back an earlier state. A value read inside a writing transaction,
// which may yet roll back, is answered, never kept. Reads only; db_error_message's sentence on a
// failure.
std::expected<void, std::string> prepare_final_values(sqlite3* db);

}  // namespace velno::reports
