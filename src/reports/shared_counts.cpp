// Whole-database estimate counts (see shared_counts.hpp). Both read sets gathered once rather
// than a correlated test per revision on columns without an index, and are kept with the
// connection between changes.
#include "reports/shared_counts.hpp"

#include <array>
#include <optional>
#include <unordered_set>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "reports/first_issues.hpp"
#include "reports/kept_reads.hpp"
#include "reports/engine.hpp"

namespace velno::reports {

namespace {

// A count kept with the connection while the tables it reads stay as they were.
struct KeptCount {
  db::TablesGeneration generation;  // when read; the default while none is kept
  std::int64_t count = 0;
};

const std::array<std::string, 2> kApprovalTables{"estimate_revisions", "estimate_decisions"};
constexpr db::KeptSlot<KeptCount> kKeptUndated{"velno.reports.undated_approvals"};

// Read from three indexes and the decisions, never from the revisions' rows (their snapshots
// make them ten years of large pages): the approved revisions through the status index, each
// estimate's revisions in revision order and the revisions' ids through the two unique indexes.
std::expected<std::int64_t, std::string> read_undated_approvals(sqlite3* db) {
  std::unordered_set<std::int64_t> approved;
  auto approved_rows = TRY(db::Statement::prepare(db, "SELECT rowid FROM estimate_revisions WHERE status='approved'"));
  while (TRY(approved_rows.step())) approved.insert(approved_rows.integer(0));

  // An estimate's latest approved revision: the last approved one of its run in revision order.
  std::unordered_set<std::int64_t> latest;
  auto in_order =
      TRY(db::Statement::prepare(db, "SELECT estimate_id,rowid FROM estimate_revisions ORDER BY estimate_id,revision"));
  std::string estimate;
  std::optional<std::int64_t> last_approved;
  while (TRY(in_order.step())) {
    if (in_order.text_view(0) != estimate) {
      if (last_approved) latest.insert(*last_approved);
      estimate.assign(in_order.text_view(0));
      last_approved.reset();
    }
    if (approved.contains(in_order.integer(1))) last_approved = in_order.integer(1);
  }
  if (last_approved) latest.insert(*last_approved);

  TextTable<char> dated;
  auto decisions = TRY(db::Statement::prepare(
      db, "SELECT revision_id FROM estimate_decisions WHERE action='approved' AND length(occurred_at)>=10"));
  while (TRY(decisions.step())) dated[decisions.text_view(0)] = 1;

  std::int64_t count = 0;
  auto ids = TRY(db::Statement::prepare(db, "SELECT id,rowid FROM estimate_revisions ORDER BY id"));
  while (TRY(ids.step())) {
    if (latest.contains(ids.integer(1)) && !dated.find(ids.text_view(0))) ++count;
  }
  return count;
}

// The one count of `sql` (a literal, see kept_rows).
std::expected<std::int64_t, std::string> count(sqlite3* db, std::string_view sql,
                                                std::span<const std::string> also_read = {}) {
  const auto rows = TRY(kept_rows(db, sql, also_read));
  if (rows.empty() || rows[0].empty() || !rows[0].begin()->is_number_integer()) return std::unexpected(kInvalidCount);
  return rows[0].begin()->get<std::int64_t>();
}

}  // namespace

// An estimate's latest approved revision is the approved one without a later approved revision
// ((estimate_id, revision) is unique). Kept while the revisions and decisions stay as they were;
// what a writing transaction reads is answered, not kept.
std::expected<std::int64_t, std::string> count_undated_approvals(sqlite3* db) {
  auto& kept = *TRY(db::kept_with_connection(db, kKeptUndated));
  const auto now = TRY(db::tables_generation(db, kApprovalTables));
  if (kept.generation == now) return kept.count;
  const auto count = TRY(read_undated_approvals(db));
  if (!db::in_write_transaction(db)) kept = {.generation = now, .count = count};
  return count;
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
