// The ledger's sums, kept with the connection (see ledger_sums.hpp).
#include "finance/ledger_sums.hpp"

#include <memory>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"

namespace velno::finance {
namespace {

// Columns: rowid, account_id, title_id, kind, signed_cents, amount_cents, entry_date.
constexpr db::GrowingTable kEntries[] = {
    {"SELECT rowid,account_id,title_id,kind,signed_cents,amount_cents,entry_date FROM finance_entries WHERE "
     "rowid>?1 ORDER BY rowid",
     "SELECT id FROM finance_entries WHERE rowid=?1", "SELECT count(*) FROM finance_entries"}};

constexpr db::KeptSlot<db::KeptGrowth<LedgerMaps>> kKeptSums{"velno.finance.ledger_sums"};

void add_to(SumsById& sums, std::string_view id, db::Int128 value) {
  if (const auto found = sums.find(id); found != sums.end()) {
    found->second += value;
  } else {
    sums.emplace(std::string(id), value);
  }
}

bool is_payment(std::string_view kind) { return kind == "payment" || kind == "payment_reversal"; }

// The entry at `row` added to `sums`; its flow only when `in_flow` says it counts.
template <class InFlow>
void add_entry(LedgerMaps& sums, const db::Statement& row, InFlow in_flow) {
  const std::int64_t signed_cents = row.integer(4);
  add_to(sums.balances, row.text_view(1), signed_cents);
  if (row.is_null(2)) return;
  add_to(sums.paid, row.text_view(2), row.integer(5));
  if (is_payment(row.text_view(3)) && in_flow(row)) add_to(sums.flows, row.text_view(2), signed_cents);
}

}  // namespace

void LedgerMaps::add_row(std::size_t, const db::Statement& row) {
  add_entry(*this, row, [](const db::Statement&) { return true; });
}

void LedgerMaps::add_later(LedgerMaps&& later) {
  for (auto& [member, from] : {std::pair{&balances, &later.balances}, std::pair{&paid, &later.paid},
                               std::pair{&flows, &later.flows}}) {
    for (const auto& [id, value] : *from) add_to(*member, id, value);
  }
}

db::Int128 LedgerSums::sum(SumsById LedgerMaps::*member, std::string_view id) const {
  db::Int128 total = 0;
  for (const LedgerMaps* maps : {&seen_.kept(), &seen_.recent()}) {
    const auto& sums = maps->*member;
    if (sums.empty()) continue;
    if (const auto found = sums.find(id); found != sums.end()) total += found->second;
  }
  return total;
}

std::expected<LedgerSums, db::DbError> ledger_sums(sqlite3* db, const FinanceRead& read) {
  if (read.from.empty() && read.until.empty() && !read.account_id) {
    return LedgerSums(TRY(db::growing_sums(db, kKeptSums, kEntries, db::in_write_transaction(db))));
  }
  auto sums = std::make_unique<LedgerMaps>();
  auto entries = TRY(db::Statement::prepare(
      db, "SELECT rowid,account_id,title_id,kind,signed_cents,amount_cents,entry_date FROM finance_entries"));
  while (TRY(entries.step())) {
    add_entry(*sums, entries, [&read](const db::Statement& row) {
      const auto date = row.text_view(6);
      return !(!read.from.empty() && date < read.from) && !(!read.until.empty() && date > read.until) &&
             !(read.account_id && row.text_view(1) != *read.account_id);
    });
  }
  return LedgerSums(db::SeenSums<LedgerMaps>(std::move(sums)));
}

}  // namespace velno::finance
