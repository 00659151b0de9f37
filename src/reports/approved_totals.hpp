// The approved revisions' totals kept with the connection for the approved revisions' report,
// answered to its statements by three SQL functions:
//   velno_approved_total_kept(revision_id): 1 when the revision's total is kept, else 0;
//   velno_approved_total(revision_id): the kept total;
//   velno_keep_approved_total(revision_id, status, total): `total`, kept when `status` is past draft.
// A revision's snapshot never changes once it left draft (the schema refuses it, and no revision
// goes back to draft), so its total is read from the snapshot once rather than on every read.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// The kept totals' expression for the revision `r`: the kept total, else the snapshot's.
inline constexpr auto kApprovedTotal =
    "CASE WHEN velno_approved_total_kept(r.id) THEN velno_approved_total(r.id) ELSE "
    "velno_keep_approved_total(r.id,r.status,json_extract(r.snapshot,'$.totals.total')) END";

// Registers the functions once. Another connection's commit drops the kept totals: a restore
// written through one may bring back a revision as the draft it once was. A total read inside a
// writing transaction, which may yet roll back, is answered, never kept. Reads only;
// db_error_message's sentence on a failure.
std::expected<void, std::string> prepare_approved_totals(sqlite3* db);

}  // namespace velno::reports
