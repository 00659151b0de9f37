// Whole-database estimate counts (see shared_counts.hpp). Both read sets gathered once rather
// than a correlated test per revision on columns without an index, and are kept with the
// connection between changes.
#include "reports/shared_counts.hpp"

#include <array>

#include "common/expected.hpp"
#include "reports/first_issues.hpp"
#include "reports/kept_reads.hpp"
#include "reports/engine.hpp"

namespace velno::reports {

namespace {

// The one count of `sql` (a literal, see kept_rows).
std::expected<std::int64_t, std::string> count(sqlite3* db, std::string_view sql,
                                                std::span<const std::string> also_read = {}) {
  const auto rows = TRY(kept_rows(db, sql, also_read));
  if (rows.empty() || rows[0].empty() || !rows[0].begin()->is_number_integer()) return std::unexpected(kInvalidCount);
  return rows[0].begin()->get<std::int64_t>();
}

}  // namespace

// An estimate's latest approved revision is the approved one without a later approved revision
// ((estimate_id, revision) is unique and indexed): each approved revision's row is read once,
// not once for the latest revisions' set and again for the join.
std::expected<std::int64_t, std::string> count_undated_approvals(sqlite3* db) {
  return count(db,
               "SELECT count(*) FROM estimate_revisions r WHERE r.status='approved' AND NOT EXISTS(SELECT 1 FROM "
               "estimate_revisions n WHERE n.estimate_id=r.estimate_id AND n.status='approved' AND "
               "n.revision>r.revision) AND r.id NOT IN(SELECT revision_id FROM estimate_decisions WHERE "
               "action='approved' AND length(occurred_at)>=10)");
}

// The revisions holding a well-formed issue event are those with a first issue key (kept from
// the event log, first_issues.hpp), found by rowid in one pass over the index on id, and each
// estimate's revisions through the index on (estimate_id, revision): only an estimate without
// such a revision has its rows (and their large snapshots) read.
std::expected<std::int64_t, std::string> count_untracked_emissions(sqlite3* db) {
  static const std::array<std::string, 1> kKeysRead{"estimate_events"};
  TRY(prepare_first_issues(db));
  return count(db,
               "SELECT count(*) FROM (SELECT DISTINCT estimate_id FROM estimate_revisions) x WHERE NOT EXISTS(SELECT 1 "
               "FROM estimate_revisions i WHERE i.estimate_id=x.estimate_id AND i.rowid IN(SELECT rowid FROM "
               "estimate_revisions WHERE velno_first_issue(id) IS NOT NULL)) AND EXISTS(SELECT 1 FROM estimate_revisions s WHERE s.estimate_id=x.estimate_id AND s.snapshot IS NOT "
               "NULL)",
               kKeysRead);
}

}  // namespace velno::reports
