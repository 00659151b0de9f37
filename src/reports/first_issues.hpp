// Each estimate revision's first well-formed issue event, kept with the connection for the
// conversion cohort, and answered to its statements by two SQL functions:
//   velno_first_issue(revision_id): the revision's least key, the event's recording instant as
//     UTC text in stored form (24 characters) followed by its sequence in 20 digits; null for a
//     revision without a well-formed issue event;
//   velno_first_issue_revisions(lower, upper): a JSON array of the revisions whose least key's
//     instant text lies in [lower, upper).
// The event log has no index by revision, so finding these reads the whole log: it is read again
// only when the log changed, instead of twice per cohort.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// Makes the two functions answer what the caller's transaction sees: the kept keys while
// the log did not change, else read again in one pass (kept only outside a writing transaction, which
// may yet roll back). A statement that calls them without that preparation since the connection
// last wrote fails rather than answering stale keys. Reads only; db_error_message's sentence on a
// failure, the kept keys left as they were.
std::expected<void, std::string> prepare_first_issues(sqlite3* db);

}  // namespace velno::reports
