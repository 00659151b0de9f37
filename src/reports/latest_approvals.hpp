// Each estimate revision's latest recorded approval decision (latest `recorded_at`, then lowest
// id), kept with the connection for the approved revisions' report, and answered to its
// statements by one SQL function:
//   velno_latest_approval(revision_id): the decision's id; null for a revision never approved.
// The decisions have no index by revision, so finding one revision's latest approval reads them
// all: they are read again only when they changed, instead of ranked for every read.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// Makes the function answer what the caller's transaction sees: the kept decisions while they
// did not change, else read again in one pass (kept only outside a writing transaction, which
// may yet roll back). A statement that calls it without that preparation since the connection
// last wrote fails rather than answering a stale decision. Reads only; db_error_message's sentence on a
// failure, the kept decisions left as they were.
std::expected<void, std::string> prepare_latest_approvals(sqlite3* db);

}  // namespace velno::reports
