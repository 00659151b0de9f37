// Whole-database estimate counts (see shared_counts.hpp). Both read sets gathered once rather
// than a correlated test per revision on columns without an index, and are kept with the
// connection between changes.
#include "reports/shared_counts.hpp"

#include "common/expected.hpp"
#include "reports/kept_reads.hpp"
#include "reports/engine.hpp"

namespace velno::reports {

namespace {

// The one count of `sql` (a literal, see kept_rows).
std::expected<std::int64_t, std::string> count(sqlite3* db, std::string_view sql) {
  const auto rows = TRY(kept_rows(db, sql));
  if (rows.empty() || rows[0].empty() || !rows[0].begin()->is_number_integer()) return std::unexpected(kInvalidCount);
  return rows[0].begin()->get<std::int64_t>();
}

}  // namespace

std::expected<std::int64_t, std::string> count_undated_approvals(sqlite3* db) {
  return count(db,
               "SELECT count(*) FROM estimate_revisions r JOIN (SELECT estimate_id,max(revision) AS revision FROM "
               "estimate_revisions WHERE status='approved' GROUP BY estimate_id) m ON m.estimate_id=r.estimate_id AND "
               "m.revision=r.revision WHERE r.status='approved' AND r.id NOT IN(SELECT revision_id FROM "
               "estimate_decisions WHERE action='approved' AND length(occurred_at)>=10)");
}

// The revisions holding a well-formed issue event are found by rowid, which the index on id
// holds, and each estimate's revisions through the index on (estimate_id, revision): only an
// estimate without such a revision has its rows (and their large snapshots) read.
std::expected<std::int64_t, std::string> count_untracked_emissions(sqlite3* db) {
  return count(db,
               "SELECT count(*) FROM (SELECT DISTINCT estimate_id FROM estimate_revisions) x WHERE NOT EXISTS(SELECT 1 "
               "FROM estimate_revisions i WHERE i.estimate_id=x.estimate_id AND i.rowid IN(SELECT er.rowid FROM "
               "estimate_events ev JOIN estimate_revisions er ON er.id=ev.revision_id WHERE ev.action='issued' AND "
               "julianday(ev.created_at) IS NOT NULL AND length(ev.created_at)>=20 AND substr(ev.created_at,11,1)='T' "
               "AND (substr(ev.created_at,-1)='Z' OR (substr(ev.created_at,-6,1) IN('+','-') AND "
               "substr(ev.created_at,-3,1)=':')))) AND EXISTS(SELECT 1 FROM estimate_revisions s WHERE "
               "s.estimate_id=x.estimate_id AND s.snapshot IS NOT NULL)");
}

}  // namespace velno::reports
