// list_estimates from two set-based reads: every item summed per revision in one pass over the
// items (the first time; then only the items that may have changed, see KeptSums), and the
// latest revisions with their names; the totals are then settled here by the rules of
// compute_estimate_totals.
#include "estimates/list.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "common/ids.hpp"
#include "db/kept_answer.hpp"
#include "db/kept_with_connection.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "estimates/columns.hpp"
#include "estimates/forms.hpp"
#include "estimates/totals.hpp"
#include "json/json_document.hpp"
#include "json/json_text.hpp"

namespace velno::estimates {
namespace {

// One row per latest revision, in the list's order, with the names the loader's identity
// holds: the registers' rows for a revision without a snapshot (`live_missing` set when a row
// its live identity needs is absent, as the loader would then fail), else the snapshot's four
// members as one JSON array.
constexpr auto kLatestSql = R"sql(
SELECT r.id, r.estimate_id, e.number, r.revision, r.status, r.issue_date, r.valid_until,
       r.discount_kind, r.discount_value, r.snapshot IS NULL,
       c.name, v.brand, v.model, v.plate,
       r.snapshot IS NULL AND (c.id IS NULL OR v.id IS NULL
         OR (r.employee_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM employees WHERE id = r.employee_id))
         OR (r.inspection_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM inspections WHERE id = r.inspection_id))),
       json_extract(r.snapshot, '$.identity.customer.name', '$.identity.vehicle.brand', '$.identity.vehicle.model',
                    '$.identity.vehicle.plate')
FROM (SELECT estimate_id, max(revision) AS revision FROM estimate_revisions GROUP BY estimate_id) latest
JOIN estimate_revisions r ON r.estimate_id = latest.estimate_id AND r.revision = latest.revision
LEFT JOIN estimates e ON e.id = r.estimate_id
LEFT JOIN customers c ON r.snapshot IS NULL AND c.id = r.customer_id
LEFT JOIN vehicles v ON r.snapshot IS NULL AND v.id = r.vehicle_id
ORDER BY r.created_at DESC, r.id
)sql";

enum Column { kId, kEstimateId, kNumber, kRevision, kStatus, kIssueDate, kValidUntil, kDiscountKind, kDiscountValue,
              kLive, kCustomer, kBrand, kModel, kPlate, kLiveMissing, kSnapshotNames };

// A revision's items summed. Stored items pass the table's checks, so the only refusals their
// totals can meet are the financial limit and a discount above the subtotal, and neither
// depends on the items' order: a sum of at most 200 lines below the limit cannot overflow.
struct ItemSums {
  bool past_limit = false;
  std::int64_t subtotal = 0;
  std::int64_t known_cost = 0;
};

// Adds the item at `rows` (quantity_milli, price_cents, cost_cents from column `first`) to `sum`.
std::expected<void, db::DbError> add_item(ItemSums& sum, const db::Statement& rows, int first) {
  const auto quantity = TRY(column_integer(rows.handle(), first));
  const auto line = line_amount(quantity, TRY(column_integer(rows.handle(), first + 1)));
  const auto cost_cents = TRY(column_optional_integer(rows.handle(), first + 2));
  const auto cost = cost_cents ? line_amount(quantity, *cost_cents) : std::optional<std::int64_t>(0);
  if (!line || !cost) {
    sum.past_limit = true;
  } else {
    sum.subtotal += *line;
    sum.known_cost += *cost;
  }
  return {};
}

using SumsByRevision = TextTable<ItemSums>;

void add_sums(ItemSums& to, const ItemSums& from) {
  to.past_limit = to.past_limit || from.past_limit;
  to.subtotal += from.subtotal;
  to.known_cost += from.known_cost;
}

// A revision's items are saved together, so they mostly lie next to each other in table order:
// each run of one revision's items is summed on its own and added to the map once.
std::expected<SumsByRevision, db::DbError> sum_items(sqlite3* db) {
  auto rows = TRY(db::Statement::prepare(db, "SELECT revision_id,quantity_milli,price_cents,cost_cents FROM estimate_items"));
  SumsByRevision sums;
  std::string revision;
  std::optional<ItemSums> run;
  const auto end_run = [&] {
    if (run) add_sums(sums[revision], *run);
  };
  while (TRY(rows.step())) {
    if (!run || rows.text_view(0) != revision) {
      end_run();
      revision = rows.text_view(0);
      run.emplace();
    }
    TRY(add_item(*run, rows, 1));
  }
  end_run();
  return sums;
}

// One revision's items summed, through the index on (revision_id, position).
std::expected<ItemSums, db::DbError> sum_revision(std::optional<db::Statement>& items, sqlite3* db,
                                                  const std::string& revision_id) {
  if (!items) {
    items.emplace(TRY(db::Statement::prepare(
        db, "SELECT quantity_milli,price_cents,cost_cents FROM estimate_items WHERE revision_id=?1")));
  }
  items->reset();
  items->bind(1, revision_id);
  ItemSums sum;
  while (TRY(items->step())) TRY(add_item(sum, *items, 0));
  return sum;
}

// What the list keeps with the connection between reads. The items of a revision past draft
// never change (the schema refuses inserting, updating or deleting them, and no revision goes
// back to draft), so their sums are kept once read: after a write the list sums only the
// drafts' items and those of revisions it has not met, where it would sum every item again.
// Another connection's commit drops them: a restore written through one may bring back a
// revision as the draft it once was.
struct KeptSums {
  std::int64_t data_version = -1;  // of the connection when read
  bool read = false;               // every latest revision past draft was met once
  SumsByRevision past_draft;       // by revision id
  std::size_t written = 0;         // the last answer's size, room reserved for the next one
};
constexpr db::KeptSlot<KeptSums> kKeptSums{"velno.estimates.list_item_sums"};

// The total get_estimate computes for a revision with these sums and discount.
std::expected<std::int64_t, std::string> settled_total(const ItemSums& sums, std::string_view kind, std::int64_t value) {
  if (sums.past_limit || sums.subtotal > kFinancialLimit || sums.known_cost > kFinancialLimit) {
    return std::unexpected(kFinancialLimitExceeded);
  }
  EstimateTotals totals;
  totals.subtotal = sums.subtotal;
  totals.known_cost = sums.known_cost;
  TRY(settle_estimate_totals(totals, kind, value));
  return totals.total;
}

// A draft's live identity needs the workshop's row.
std::expected<bool, db::DbError> workshop_exists(sqlite3* db) {
  auto row = TRY(db::Statement::prepare(db, "SELECT EXISTS(SELECT 1 FROM workshop WHERE id=1)"));
  return TRY(row.step()) && row.integer(0) != 0;
}

struct Names {
  std::string customer, brand, model, plate;
};

// The names of a row: the registers' texts, or the snapshot's members that are texts (an
// absent member, or one of another type, is an empty text).
std::expected<Names, db::DbError> names_of(sqlite3_stmt* row, bool live) {
  if (live) {
    return Names{TRY(db::column_text(row, kCustomer)), TRY(db::column_text(row, kBrand)),
                 TRY(db::column_text(row, kModel)), TRY(db::column_text(row, kPlate))};
  }
  Names names;
  const auto members = json::parse_json(TRY(db::column_text(row, kSnapshotNames)));
  if (!members || members->root().size() != 4) return std::unexpected(db::other_error("nomes do retrato ilegíveis"));
  std::string* fields[] = {&names.customer, &names.brand, &names.model, &names.plate};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto member = members->root().element(i);
    if (member.kind() == json::JsonKind::string) *fields[i] = std::string(member.as_string());
  }
  return names;
}

constexpr db::KeptSlot<db::KeptAnswer> kKeptList{"velno.estimates.list"};

std::expected<std::string, std::string> read_list(sqlite3* db) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto& kept = *TRY(db::kept_with_connection(db, kKeptSums));
  const auto now = TRY(db::current_generation(db));
  if (kept.data_version != now.data_version) {
    kept.past_draft = {};
    kept.read = false;
    kept.data_version = now.data_version;
  }
  // What a transaction that writes reads may yet roll back (a draft issued there).
  const bool may_keep = !db::in_write_transaction(db);
  SumsByRevision every;  // the first read sums every item in one pass
  if (!kept.read) every = TRY(sum_items(db));
  std::optional<db::Statement> items;
  auto rows = TRY(db::Statement::prepare(db, kLatestSql));
  std::string out;
  out.reserve(kept.written + kept.written / 16);
  out += '[';
  std::optional<bool> has_workshop;
  for (bool first = true; TRY(rows.step()); first = false) {
    sqlite3_stmt* row = rows.handle();
    const auto id = TRY(db::column_text(row, kId));
    TRY(parse_record_id(id));  // get_estimate would refuse it
    const bool live = sqlite3_column_int64(row, kLive) != 0;
    if (sqlite3_column_type(row, kNumber) == SQLITE_NULL || sqlite3_column_int64(row, kLiveMissing) != 0) {
      return std::unexpected(db::other_error("orçamento com registro ausente"));
    }
    if (live && !has_workshop) has_workshop = TRY(workshop_exists(db));
    if (live && !*has_workshop) return std::unexpected(db::other_error("oficina ausente"));
    const bool draft = TRY(db::column_text(row, kStatus)) == "draft";
    ItemSums sums;
    const ItemSums* known = nullptr;
    if (!kept.read) {
      if (const auto* found = every.find(id)) sums = *found;
    } else if (known = kept.past_draft.find(id); !draft && known) {
      sums = *known;
    } else {
      sums = TRY(sum_revision(items, db, id));
    }
    if (!draft && may_keep && !known) kept.past_draft[id] = sums;
    const auto discount_kind = TRY(db::column_text(row, kDiscountKind));
    const auto discount_value = TRY(column_integer(row, kDiscountValue));
    const auto total = TRY(settled_total(sums, discount_kind, discount_value));
    const auto names = TRY(names_of(row, live));
    if (!first) out += ',';
    append_key(out, "id", true);
    append_text(out, id);
    append_key(out, "estimate_id");
    append_text(out, TRY(db::column_text(row, kEstimateId)));
    append_key(out, "number");
    json::append_json_integer(out, TRY(column_integer(row, kNumber)));
    append_key(out, "revision");
    json::append_json_integer(out, TRY(column_integer(row, kRevision)));
    append_key(out, "status");
    append_text(out, TRY(db::column_text(row, kStatus)));
    append_key(out, "customer");
    append_text(out, names.customer);
    append_key(out, "vehicle");
    append_text(out, names.brand + " " + names.model);
    append_key(out, "plate");
    append_text(out, names.plate);
    append_key(out, "issue_date");
    append_text(out, TRY(db::column_text(row, kIssueDate)));
    append_key(out, "valid_until");
    append_text(out, TRY(db::column_text(row, kValidUntil)));
    append_key(out, "total");
    json::append_json_integer(out, total);
    out += '}';
  }
  out += ']';
  TRY(transaction.commit());
  if (may_keep) kept.read = true;
  kept.written = out.size();
  return out;
}

}  // namespace

std::expected<bridge::RawJson, std::string> list_estimates(sqlite3* db) {
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptList, "", [db] { return read_list(db); }))};
}

}  // namespace velno::estimates
