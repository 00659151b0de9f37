// Whole-database estimate counts (see shared_counts.hpp). Both read sets gathered once rather
// than a correlated test per revision on columns without an index, and are kept with the
// connection between changes.
#include "reports/shared_counts.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "reports/first_issues.hpp"

namespace velno::reports {

namespace {

// A count kept with the connection while the tables it reads stay as they were.
struct KeptCount {
  db::TablesGeneration generation;  // when read; the default while none is kept
  std::int64_t count = 0;
};

const std::array<std::string, 2> kApprovalTables{"estimate_revisions", "estimate_decisions"};
constexpr db::KeptSlot<KeptCount> kKeptUndated{"velno.reports.undated_approvals"};
// The first issue keys are read from the event log.
const std::array<std::string, 2> kEmissionTables{"estimate_revisions", "estimate_events"};
constexpr db::KeptSlot<KeptCount> kKeptUntracked{"velno.reports.untracked_emissions"};

// The count under `slot`, read again by `read` when one of `tables` changed; what a writing
// transaction reads is answered, not kept.
template <class Read>
std::expected<std::int64_t, std::string> kept_count(sqlite3* db, db::KeptSlot<KeptCount> slot,
                                                   std::span<const std::string> tables, Read read) {
  auto& kept = *TRY(db::kept_with_connection(db, slot));
  const auto now = TRY(db::tables_generation(db, tables));
  if (kept.generation == now) return kept.count;
  const auto count = TRY(read());
  if (!db::in_write_transaction(db)) kept = {.generation = now, .count = count};
  return count;
}

// A set of rowids, looked up far more often than built: a sorted array.
class Rowids {
 public:
  void add(std::int64_t rowid) { sorted_.push_back(rowid); }
  void seal() { std::ranges::sort(sorted_); }  // before any lookup
  bool contains(std::int64_t rowid) const { return std::ranges::binary_search(sorted_, rowid); }

 private:
  std::vector<std::int64_t> sorted_;
};

// The rowids `sql` answers in its first column.
std::expected<Rowids, std::string> rowids(sqlite3* db, std::string_view sql) {
  Rowids found;
  auto rows = TRY(db::Statement::prepare(db, sql));
  while (TRY(rows.step())) found.add(rows.integer(0));
  found.seal();
  return found;
}

using Visited = std::expected<void, std::string>;

// Calls `visit(estimate_id, rowids)` with each estimate's revisions' rowids in revision order,
// through the unique index on (estimate_id, revision): the revisions' rows are never read (their
// snapshots make them ten years of large pages).
template <class Visit>
Visited for_each_estimate(sqlite3* db, Visit visit) {
  auto rows =
      TRY(db::Statement::prepare(db, "SELECT estimate_id,rowid FROM estimate_revisions ORDER BY estimate_id,revision"));
  std::string estimate;
  std::vector<std::int64_t> run;
  while (TRY(rows.step())) {
    if (!run.empty() && rows.text_view(0) != estimate) {
      TRY(visit(estimate, run));
      run.clear();
    }
    if (run.empty()) estimate.assign(rows.text_view(0));
    run.push_back(rows.integer(1));
  }
  if (!run.empty()) TRY(visit(estimate, run));
  return {};
}

// Read from the revisions' indexes and the decisions: the approved revisions through the status
// index, each estimate's latest approved one in revision order, their ids through the index on id.
std::expected<std::int64_t, std::string> read_undated_approvals(sqlite3* db) {
  const auto approved = TRY(rowids(db, "SELECT rowid FROM estimate_revisions WHERE status='approved'"));
  Rowids latest;
  TRY(for_each_estimate(db, [&](std::string_view, const std::vector<std::int64_t>& run) -> Visited {
    const auto last = std::find_if(run.rbegin(), run.rend(), [&](std::int64_t id) { return approved.contains(id); });
    if (last != run.rend()) latest.add(*last);
    return {};
  }));
  latest.seal();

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

// The revisions with a first issue key (kept from the event log, first_issues.hpp) found by rowid
// in one pass over the index on id; only an estimate without such a revision has its rows read,
// for a snapshot.
std::expected<std::int64_t, std::string> read_untracked_emissions(sqlite3* db) {
  const auto tracked = TRY(rowids(db, "SELECT rowid FROM estimate_revisions WHERE velno_first_issue(id) IS NOT NULL"));
  auto with_snapshot = TRY(db::Statement::prepare(
      db, "SELECT 1 FROM estimate_revisions WHERE estimate_id=?1 AND snapshot IS NOT NULL LIMIT 1"));
  std::int64_t count = 0;
  TRY(for_each_estimate(db, [&](std::string_view estimate, const std::vector<std::int64_t>& run) -> Visited {
    if (std::ranges::any_of(run, [&](std::int64_t rowid) { return tracked.contains(rowid); })) return {};
    with_snapshot.reset();
    with_snapshot.bind(1, estimate);
    if (TRY(with_snapshot.step())) ++count;
    return {};
  }));
  return count;
}

}  // namespace

// An estimate's latest approved revision is the approved one without a later approved revision
// ((estimate_id, revision) is unique).
std::expected<std::int64_t, std::string> count_undated_approvals(sqlite3* db) {
  return kept_count(db, kKeptUndated, kApprovalTables, [&] { return read_undated_approvals(db); });
}

std::expected<std::int64_t, std::string> count_untracked_emissions(sqlite3* db) {
  TRY(prepare_first_issues(db));
  return kept_count(db, kKeptUntracked, kEmissionTables, [&] { return read_untracked_emissions(db); });
}

}  // namespace velno::reports
