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

// The whole-ledger maps are kept with the connection under this key; only the unfiltered branch of
// ledger_sums uses them.
constexpr db::KeptSlot<db::KeptGrowth<LedgerMaps>> kKeptSums{"velno.finance.ledger_sums"};

// Only these two kinds count toward a title's realized flow; any other kind of titled entry still
// adds to the title's paid amount.
bool is_payment(std::string_view kind) { return kind == "payment" || kind == "payment_reversal"; }

// The entry at `row` added to `sums`; its flow only when `in_flow` says it counts.
template <class InFlow>
void add_entry(LedgerMaps& sums, const db::Statement& row, InFlow in_flow) {
  // Every entry moves its account's balance by its signed cents and counts once toward the
  // account's entries, whatever `in_flow` answers.
  const std::int64_t signed_cents = row.integer(4);
  auto& account = sums.accounts[row.text_view(1)];
  account.balance += signed_cents;
  ++account.entries;
  // An entry without a title stops here, so amount_cents is read only for titled entries.
  if (row.is_null(2)) return;
  const std::int64_t amount = row.integer(5);
  // Paid adds amount_cents of every titled entry, while flow adds the signed cents of payments
  // that `in_flow` accepts.
  const bool flows = is_payment(row.text_view(3)) && in_flow(row);
  auto& title = sums.titles[row.text_view(2)];
  title.paid += amount;
  if (flows) title.flow += signed_cents;
}

}  // namespace

// The table index is ignored because kEntries holds a single table; a whole-ledger row counts
// every payment toward flow.
void LedgerMaps::add_row(std::size_t, const db::Statement& row) {
  add_entry(*this, row, [](const db::Statement&) { return true; });
}

// Each id of the later maps is summed into this one; an id seen only in the later maps is created
// here with its sums.
void LedgerMaps::add_later(LedgerMaps&& later) {
  later.accounts.for_each([this](std::string_view id, const AccountSums& value) {
    auto& sums = accounts[id];
    sums.balance += value.balance;
    sums.entries += value.entries;
  });
  later.titles.for_each([this](std::string_view id, const TitleSums& value) {
    auto& sums = titles[id];
    sums.paid += value.paid;
    sums.flow += value.flow;
  });
}

AccountSums LedgerSums::account(std::string_view account) const {
  AccountSums total;
  // A total is the kept part plus the recent part; an id found in neither answers zero sums.
  for (const LedgerMaps* maps : {&seen_.kept(), &seen_.recent()}) {
    if (const auto* found = maps->accounts.find(account)) {
      total.balance += found->balance;
      total.entries += found->entries;
    }
  }
  return total;
}

TitleSums LedgerSums::title(std::string_view title) const {
  TitleSums total;
  for (const LedgerMaps* maps : {&seen_.kept(), &seen_.recent()}) {
    if (maps->titles.empty()) continue;
    if (const auto* found = maps->titles.find(title)) {
      total.paid += found->paid;
      total.flow += found->flow;
    }
  }
  return total;
}

std::expected<LedgerSums, db::DbError> ledger_sums(sqlite3* db, const FinanceRead& read) {
  if (read.from.empty() && read.until.empty() && !read.account_id) {
    // With no period and no account, the sums come from those kept with the connection and brought
    // up to date from kEntries; whether a write transaction is open is passed along to
    // growing_sums.
    return LedgerSums(TRY(db::growing_sums(db, kKeptSums, kEntries, db::in_write_transaction(db))));
  }
  auto sums = std::make_unique<LedgerMaps>();
  auto entries = TRY(db::Statement::prepare(
      db, "SELECT rowid,account_id,title_id,kind,signed_cents,amount_cents,entry_date FROM finance_entries"));
  while (TRY(entries.step())) {
    // Bounds are compared as text and an empty bound leaves that side open; the filter limits only
    // flow, so balances and paid amounts still sum every entry of the ledger.
    add_entry(*sums, entries, [&read](const db::Statement& row) {
      const auto date = row.text_view(6);
      return !(!read.from.empty() && date < read.from) && !(!read.until.empty() && date > read.until) &&
             !(read.account_id && row.text_view(1) != *read.account_id);
    });
  }
  return LedgerSums(db::SeenSums<LedgerMaps>(std::move(sums)));
}

}  // namespace velno::finance
