// `load_finance_history` (see finance_read.hpp): one page of the finance event log, whole or for
// one record, read newest first and stopped at the page's end.
//
// A record's events are those that name it and those that wrote an entry on it. Neither
// finance_events(entity_id) nor finance_entries(event_id) has an index. The events naming each
// record are kept with the connection (record_events.hpp); the entry events come newest first
// through the ledger's indexes. The page merges the two, so a busy account's page ends after a
// few dozen entries and a quiet title's never walks the log.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "finance/finance_read.hpp"
#include "finance/record_events.hpp"
#include "json/json_text.hpp"

namespace velno::finance {
namespace {

constexpr std::uint64_t kLargestHistoryOffset = 1'000'000;
constexpr std::uint64_t kPage = 50;

// An account with more entries than this is read from the end of the ledger backwards rather
// than gathered whole through its index and sorted.
constexpr std::int64_t kManyEntries = 2'000;

constexpr std::string_view kEventColumns = "SELECT e.id,e.entity_id,e.action,e.detail,e.employee_name,e.created_at ";

// The set reading, for when the ledger's order does not follow the log (see entry_events).
constexpr std::string_view kRecordHistorySet =
    "SELECT e.id,e.entity_id,e.action,e.detail,e.employee_name,e.created_at FROM finance_events e WHERE "
    "e.entity_id=?1 OR e.id IN (SELECT event_id FROM finance_entries WHERE account_id=?1 UNION ALL SELECT event_id "
    "FROM finance_entries WHERE title_id=?1 UNION ALL SELECT event_id FROM finance_entries WHERE transfer_id=?1) "
    "ORDER BY e.sequence DESC LIMIT 50 OFFSET ?2";

// The sequences of the events that wrote an entry on the record, newest first. Few entries are
// gathered through the account, title and transfer indexes and sorted by sequence. A busy
// account's are read walking the ledger from its end: entries are written in their event's
// transaction and never changed or deleted, so the ledger's row order is the log's order. The
// rows read are checked against that order on the way; an inversion met sends the read to the
// set query (see record_history).
std::expected<db::Statement, db::DbError> entry_events(sqlite3* db, std::string_view record) {
  auto many = TRY(db::Statement::prepare(
      db, "SELECT count(*) FROM (SELECT 1 FROM finance_entries WHERE account_id=?1 LIMIT ?2)", {record, kManyEntries}));
  TRY(many.step());
  if (many.integer(0) < kManyEntries) {
    return db::Statement::prepare(
        db,
        "SELECT DISTINCT v.sequence FROM finance_entries n JOIN finance_events v ON v.id=n.event_id WHERE "
        "n.account_id=?1 OR n.title_id=?1 OR n.transfer_id=?1 ORDER BY 1 DESC",
        {record});
  }
  return db::Statement::prepare(db,
                                "SELECT v.sequence FROM finance_entries n JOIN finance_events v ON v.id=n.event_id "
                                "WHERE +n.account_id=?1 OR +n.title_id=?1 OR +n.transfer_id=?1 ORDER BY n.rowid DESC",
                                {record});
}

struct MergedPage {
  std::string sequences = "[";  // the page's event sequences, newest first, as a JSON array
  bool out_of_order = false;
};

// Merges, newest first, the events naming the record and its entry events, until `offset` of
// them are skipped and a page is kept.
std::expected<MergedPage, db::DbError> merge_record_events(sqlite3* db, std::string_view record,
                                                          std::uint64_t offset) {
  MergedPage page;
  const auto seen = TRY(events_by_record(db));
  NamingEvents named(seen, record);
  auto entries = TRY(entry_events(db, record));
  // The next event of each sequence; below every sequence once it is done.
  constexpr std::int64_t kDone = std::numeric_limits<std::int64_t>::min();
  std::int64_t next_named = named.next().value_or(kDone);
  std::int64_t next_entry = kDone;
  const auto advance = [&](std::int64_t passed) -> std::expected<void, db::DbError> {
    for (;;) {
      if (!TRY(entries.step())) {
        next_entry = kDone;
        return {};
      }
      const std::int64_t sequence = entries.integer(0);
      if (sequence == passed) continue;  // another entry of the same event
      if (passed != kDone && sequence > passed) page.out_of_order = true;
      next_entry = sequence;
      return {};
    }
  };
  TRY(advance(kDone));
  std::uint64_t kept = 0;
  while (kept < offset + kPage && !page.out_of_order) {
    const std::int64_t sequence = std::max(next_named, next_entry);
    if (sequence == kDone) break;
    if (next_named == sequence) next_named = named.next().value_or(kDone);
    if (next_entry == sequence) TRY(advance(sequence));
    if (kept++ < offset) continue;
    if (page.sequences.size() > 1) page.sequences += ',';
    json::append_json_integer(page.sequences, sequence);
  }
  page.sequences += ']';
  return page;
}

std::expected<nlohmann::json, std::string> record_history(sqlite3* db, std::string_view record,
                                                          std::uint64_t offset) {
  const auto page = TRY(merge_record_events(db, record, offset));
  if (page.out_of_order) {
    return db::query_rows_json(db, kRecordHistorySet, {record, static_cast<std::int64_t>(offset)});
  }
  return db::query_rows_json(db,
                             std::string(kEventColumns) +
                                 "FROM finance_events e WHERE e.sequence IN (SELECT value FROM json_each(?1)) ORDER "
                                 "BY e.sequence DESC",
                             {page.sequences});
}

}  // namespace

std::expected<nlohmann::json, std::string> load_finance_history(const FinanceHistory& history, sqlite3* db) {
  if (history.entity_id) TRY(parse_record_id(*history.entity_id));
  if (history.offset > kLargestHistoryOffset) return std::unexpected(kInvalidHistoryPage);
  if (!history.entity_id) {
    return db::query_rows_json(db,
                               std::string(kEventColumns) +
                                   "FROM finance_events e ORDER BY e.sequence DESC LIMIT 50 OFFSET ?1",
                               {static_cast<std::int64_t>(history.offset)});
  }
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto rows = TRY(record_history(db, *history.entity_id, history.offset));
  TRY(transaction.commit());
  return rows;
}

}  // namespace velno::finance
