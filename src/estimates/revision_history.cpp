// Locating a revision's events and decisions by sequence and row order (see the header).
#include "estimates/revision_history.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "estimates/columns.hpp"

namespace velno::estimates {
namespace {

using db::column_text;
using db::DbError;

// The trailing space is needed because callers append their WHERE clause directly.
// kDecisionColumns has none because decisions_near appends revision_id as column 9, after
// recorded_at at 8.
constexpr auto kEventColumns = "SELECT sequence,action,detail,created_at FROM estimate_events ";
constexpr auto kDecisionColumns =
    "SELECT action,occurred_at,employee_id,employee_name,representative,channel,notes,reference,recorded_at";

// A decision and its event are written within one transaction: a minute apart at the very most.
constexpr auto kDecisionWindow = "60 seconds";
// Rows read past the window's start before giving up on it.
constexpr int kDecisionWindowRows = 10'000;

std::expected<EstimateEvent, DbError> event_row(sqlite3_stmt* r) {
  return EstimateEvent{TRY(column_integer(r, 0)), TRY(column_text(r, 1)), TRY(column_text(r, 2)), TRY(column_text(r, 3))};
}

std::expected<EstimateDecision, DbError> decision_row(sqlite3_stmt* r) {
  EstimateDecision decision;
  // Each of the nine columns is paired with its member pointer and read as text into that member.
  for (auto [column, field] : {std::pair{0, &EstimateDecision::action}, {1, &EstimateDecision::occurred_at},
                               {2, &EstimateDecision::employee_id}, {3, &EstimateDecision::employee_name},
                               {4, &EstimateDecision::representative}, {5, &EstimateDecision::channel},
                               {6, &EstimateDecision::notes}, {7, &EstimateDecision::reference},
                               {8, &EstimateDecision::recorded_at}}) {
    decision.*field = TRY(column_text(r, column));
  }
  return decision;
}

// The sequence of the creation event of the revision at `rowid`: a binary search over the
// creation events, ordered as their revisions' rows are. None when the event found is not
// that revision's.
std::expected<std::optional<std::int64_t>, DbError> creation_event(sqlite3* db, std::int64_t rowid) {
  // The highest sequence bounds the search. On an empty table it is 0, so high is 1, the loop
  // never runs, and the result is none.
  auto last = TRY(db::Statement::prepare(db, "SELECT coalesce(max(sequence),0) FROM estimate_events"));
  TRY(last.step());
  auto next = TRY(db::Statement::prepare(
      db,
      "SELECT e.sequence,r.rowid FROM estimate_events e JOIN estimate_revisions r ON r.id=e.revision_id "
      "WHERE e.sequence>=?1 AND e.action IN('created','revision_created') ORDER BY e.sequence LIMIT 1"));
  // Each probe takes the first creation event at or after `middle`. Example: creation events at
  // sequences 3, 8 and 12 for rows 1, 2 and 3, max 15, rowid 2. Probe 8 finds (8,2) and sets
  // high=8; probe 4 finds (8,2) again and sets high=4; probe 2 finds (3,1), which is below row 2,
  // so low=4. The answer is 8.
  std::int64_t low = 1, high = last.integer(0) + 1;
  std::optional<std::pair<std::int64_t, std::int64_t>> best;  // sequence, revision row
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    next.reset();
    next.bind(1, middle);
    // No creation event lies at or after `middle`, so any match lies before it.
    if (!TRY(next.step())) {
      high = middle;
    } else if (next.integer(1) >= rowid) {
      best = {next.integer(0), next.integer(1)};
      high = middle;
    } else {
      // low jumps past the event just found, not only past `middle`, skipping sequences known to
      // hold no earlier creation event.
      low = next.integer(0) + 1;
    }
  }
  // The event found may belong to a later revision when the wanted revision has no creation event;
  // that case answers none.
  if (!best || best->second != rowid) return std::nullopt;
  return best->first;
}

// Events of the revision from `first` on, until `wanted` are found (none: to the end).
std::expected<std::vector<EstimateEvent>, DbError> events_from(sqlite3* db, std::string_view revision_id,
                                                               std::int64_t first, std::optional<std::int64_t> wanted) {
  auto rows = TRY(db::Statement::prepare(
      db, std::string(kEventColumns) + "WHERE sequence>=?1 AND revision_id=?2 ORDER BY sequence", {first, revision_id}));
  std::vector<EstimateEvent> events;
  // Reading stops after `wanted` rows, so when the marks hold a load reads about `version` rows
  // beginning at the creation event.
  while ((!wanted || static_cast<std::int64_t>(events.size()) < *wanted) && TRY(rows.step())) {
    events.push_back(TRY(event_row(rows.handle())));
  }
  return events;
}

// This is the whole-table fallback: every row is scanned for the revision, ordered by recorded_at.
std::expected<std::vector<EstimateDecision>, DbError> all_decisions(sqlite3* db, std::string_view revision_id) {
  auto rows = TRY(db::Statement::prepare(
      db, std::string(kDecisionColumns) + " FROM estimate_decisions WHERE revision_id=?1 ORDER BY recorded_at",
      {revision_id}));
  std::vector<EstimateDecision> decisions;
  while (TRY(rows.step())) decisions.push_back(TRY(decision_row(rows.handle())));
  return decisions;
}

// The revision's decisions among those recorded within the window around `moment`, found by a
// binary search over the rows' order on `recorded_at`; none found is none.
std::expected<std::vector<EstimateDecision>, DbError> decisions_near(sqlite3* db, std::string_view revision_id,
                                                                     const std::string& moment) {
  auto window = TRY(db::Statement::prepare(
      db,
      "SELECT strftime('%Y-%m-%dT%H:%M:%fZ',?1,'-" + std::string(kDecisionWindow) +
          "'),strftime('%Y-%m-%dT%H:%M:%fZ',?1,'+" + std::string(kDecisionWindow) + "'),"
          "(SELECT coalesce(max(rowid),0) FROM estimate_decisions)",
      {moment}));
  TRY(window.step());
  // strftime yields NULL for a moment it cannot parse. The empty answer then sends
  // read_revision_decisions to its full read.
  if (window.is_null(0) || window.is_null(1)) return std::vector<EstimateDecision>{};
  const std::string from = window.text(0), to = window.text(1);
  auto at = TRY(db::Statement::prepare(db, "SELECT recorded_at FROM estimate_decisions WHERE rowid>=?1 ORDER BY rowid LIMIT 1"));
  // The search runs over rowids for the first row not recorded before `from`, reading rows in
  // rowid order as if it were recorded_at order. A probe past the last row counts as not before,
  // which moves high down.
  std::int64_t low = 1, high = window.integer(2) + 1;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    at.reset();
    at.bind(1, middle);
    // Timestamps are compared as text, which orders them as time only while all share one
    // fixed-width format.
    if (TRY(at.step()) && at.text_view(0) < from) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  auto rows = TRY(db::Statement::prepare(
      db, std::string(kDecisionColumns) + ",revision_id FROM estimate_decisions WHERE rowid>=?1 ORDER BY rowid", {low}));
  std::vector<EstimateDecision> decisions;
  // At most kDecisionWindowRows rows are read. The scan stops at the first row recorded after
  // `to`, and only rows of this revision are kept.
  for (int read = 0; read < kDecisionWindowRows && TRY(rows.step()); ++read) {
    if (rows.text_view(8) > to) break;
    if (rows.text_view(9) == revision_id) decisions.push_back(TRY(decision_row(rows.handle())));
  }
  // The sort is stable, so rows with the same recorded_at keep their rowid order.
  std::ranges::stable_sort(decisions, {}, &EstimateDecision::recorded_at);
  return decisions;
}

}  // namespace

std::expected<std::vector<EstimateEvent>, DbError> read_revision_events(sqlite3* db, std::string_view revision_id,
                                                                       std::int64_t rowid, std::int64_t version) {
  // The fast path is trusted only when it finds exactly `version` events; otherwise every event of
  // the revision is read from sequence 1.
  if (const auto first = TRY(creation_event(db, rowid))) {
    auto events = TRY(events_from(db, revision_id, *first, version));
    if (static_cast<std::int64_t>(events.size()) == version) return events;
  }
  return events_from(db, revision_id, 1, std::nullopt);
}

std::expected<std::vector<EstimateDecision>, DbError> read_revision_decisions(
    sqlite3* db, std::string_view revision_id, std::string_view status, const std::vector<EstimateEvent>& events) {
  // Draft and issued revisions hold no decision, so nothing is read for them.
  if (status == "draft" || status == "issued") return std::vector<EstimateDecision>{};
  // The window is searched only when the last event's action equals the status, such as "approved"
  // after an approved event. Otherwise, or when the window holds none, all decisions are read.
  if (!events.empty() && events.back().action == status) {
    auto decisions = TRY(decisions_near(db, revision_id, events.back().created_at));
    if (!decisions.empty()) return decisions;
  }
  return all_decisions(db, revision_id);
}

}  // namespace velno::estimates
