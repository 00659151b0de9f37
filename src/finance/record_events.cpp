// The finance events naming each record (see record_events.hpp).
#include "finance/record_events.hpp"

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"

namespace velno::finance {
namespace {

// The log is read as one growing table, with rows after a given sequence in rising order, so each
// record's chain is built rising.
constexpr db::GrowingTable kEvents[] = {
    {"SELECT sequence,entity_id FROM finance_events WHERE sequence>?1 ORDER BY sequence",
     "SELECT id FROM finance_events WHERE sequence=?1", "SELECT count(*) FROM finance_events"}};

constexpr db::KeptSlot<db::KeptGrowth<EventsByRecord>> kKeptEvents{"velno.finance.events_by_record"};

}  // namespace

void EventsByRecord::add(std::string_view record, std::int64_t sequence) {
  // `operator[]` makes a 0 entry for a new record, which reads as "no previous event".
  auto& newest = newest_[record];
  sequences_.push_back(sequence);
  older_.push_back(newest);
  // Example: record A given sequences 5 then 9 stores links 1 then 2, with `older_` holding 0 then
  // 1; a walk from 2 gives 9, then 5, then stops at 0.
  newest = static_cast<std::uint32_t>(sequences_.size());
}

void EventsByRecord::add_row(std::size_t, const db::Statement& row) { add(row.text_view(1), row.integer(0)); }

void EventsByRecord::add_later(EventsByRecord&& later) {
  std::vector<std::int64_t> chain;
  later.newest_.for_each([&](std::string_view record, std::uint32_t newest) {
    chain.clear();
    // The chain is walked newest first, then replayed oldest first, so the chains here stay
    // rising.
    for (auto at = newest; at != 0; at = later.older_[at - 1]) chain.push_back(later.sequences_[at - 1]);
    for (auto sequence = chain.rbegin(); sequence != chain.rend(); ++sequence) add(record, *sequence);
  });
}

std::expected<db::SeenSums<EventsByRecord>, db::DbError> events_by_record(sqlite3* db) {
  return db::growing_sums(db, kKeptEvents, kEvents, db::in_write_transaction(db));
}

// The walk starts at the recent part's newest event for the record.
NamingEvents::NamingEvents(const db::SeenSums<EventsByRecord>& seen, std::string_view record)
    : record_(record), parts_{&seen.recent(), &seen.kept()}, at_(newest_in(0)) {}

std::uint32_t NamingEvents::newest_in(std::size_t part) const {
  const auto* newest = parts_[part]->newest_.find(record_);
  return newest ? *newest : 0;
}

std::optional<std::int64_t> NamingEvents::next() {
  // When one part is used up, the walk moves on to the kept part; a record missing from a part
  // starts there at 0 and is skipped.
  while (at_ == 0) {
    if (part_ + 1 == std::size(parts_)) return std::nullopt;
    at_ = newest_in(++part_);
  }
  const auto& events = *parts_[part_];
  const std::int64_t sequence = events.sequences_[at_ - 1];
  at_ = events.older_[at_ - 1];
  return sequence;
}

}  // namespace velno::finance
