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

std::expected<std::int64_t, std::string> count_untracked_emissions(sqlite3* db) {
  return count(db,
               "SELECT count(*) FROM (SELECT DISTINCT estimate_id FROM estimate_revisions WHERE snapshot IS NOT NULL) "
               "x WHERE x.estimate_id NOT IN(SELECT er.estimate_id FROM estimate_events ev JOIN estimate_revisions er "
               "ON er.id=ev.revision_id WHERE ev.action='issued' AND julianday(ev.created_at) IS NOT NULL AND "
               "length(ev.created_at)>=20 AND substr(ev.created_at,11,1)='T' AND (substr(ev.created_at,-1)='Z' OR "
               "(substr(ev.created_at,-6,1) IN('+','-') AND substr(ev.created_at,-3,1)=':')))");
}

}  // namespace velno::reports
