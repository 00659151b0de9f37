// list_estimates from two set-based reads: every item summed per revision in one pass over the
// items (the first time; then only the items that may have changed, see KeptSums), and the
// latest revisions with their names; the totals are then settled here by the rules of
// compute_estimate_totals.
#include "estimates/list.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text_table.hpp"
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

// Every revision in table order with what the list shows of it. Read once in table order and
// the latest revision of each estimate kept here: joining the latest revisions through the keys
// costs four lookups per estimate, each reading its pages again.
constexpr auto kRevisionsSql =
    "SELECT id,estimate_id,revision,status,issue_date,valid_until,discount_kind,discount_value,snapshot IS NULL,"
    "customer_id,vehicle_id,employee_id,inspection_id,created_at,snapshot,rowid FROM estimate_revisions";

enum Column { kId, kEstimateId, kRevision, kStatus, kIssueDate, kValidUntil, kDiscountKind, kDiscountValue, kLive,
              kCustomerId, kVehicleId, kEmployeeId, kInspectionId, kCreatedAt, kSnapshot, kRowid };

// A snapshot's four names as one JSON array.
constexpr auto kSnapshotNamesSql =
    "SELECT json_extract(?1,'$.identity.customer.name','$.identity.vehicle.brand','$.identity.vehicle.model',"
    "'$.identity.vehicle.plate')";

// A draft's live identity from the registers, and whether a row it needs is absent (as the
// loader would then fail): ?1 customer, ?2 vehicle, ?3 employee, ?4 inspection.
constexpr auto kLiveNamesSql =
    "SELECT c.name,v.brand,v.model,v.plate,c.id IS NULL OR v.id IS NULL OR (?3 IS NOT NULL AND NOT EXISTS(SELECT 1 "
    "FROM employees WHERE id=?3)) OR (?4 IS NOT NULL AND NOT EXISTS(SELECT 1 FROM inspections WHERE id=?4)) FROM "
    "(SELECT 1) LEFT JOIN customers c ON c.id=?1 LEFT JOIN vehicles v ON v.id=?2";

// The latest revision of an estimate as the list shows it.
struct LatestRevision {
  std::int64_t revision = 0;
  std::string id, estimate_id, status, issue_date, valid_until, discount_kind, created_at;
  std::int64_t discount_value = 0;
  bool live = false;
  std::string customer_id, vehicle_id;
  std::optional<std::string> employee_id, inspection_id, snapshot_names;
};

std::expected<void, db::DbError> read_revision(LatestRevision& latest, const db::Statement& rows,
                                               db::Statement& names) {
  sqlite3_stmt* row = rows.handle();
  latest.revision = TRY(column_integer(row, kRevision));
  latest.id = TRY(db::column_text(row, kId));
  latest.estimate_id = TRY(db::column_text(row, kEstimateId));
  latest.status = TRY(db::column_text(row, kStatus));
  latest.issue_date = TRY(db::column_text(row, kIssueDate));
  latest.valid_until = TRY(db::column_text(row, kValidUntil));
  latest.discount_kind = TRY(db::column_text(row, kDiscountKind));
  latest.discount_value = TRY(column_integer(row, kDiscountValue));
  latest.created_at = TRY(db::column_text(row, kCreatedAt));
  latest.live = sqlite3_column_int64(row, kLive) != 0;
  latest.customer_id = TRY(db::column_text(row, kCustomerId));
  latest.vehicle_id = TRY(db::column_text(row, kVehicleId));
  latest.employee_id = TRY(db::column_optional_text(row, kEmployeeId));
  latest.inspection_id = TRY(db::column_optional_text(row, kInspectionId));
  if (sqlite3_column_type(row, kSnapshot) != SQLITE_NULL) {
    names.reset();
    names.bind(1, rows.text_view(kSnapshot));
    TRY(names.step());
    latest.snapshot_names = TRY(db::column_optional_text(names.handle(), 0));
  }
  return {};
}

// The latest revision of every estimate, newest first (created_at, then id).
std::expected<std::vector<LatestRevision>, db::DbError> latest_revisions(sqlite3* db) {
  // Each estimate's latest revision (its number and rowid), from the key (estimate, revision) alone.
  TextTable<std::pair<std::int64_t, std::int64_t>> newest;
  auto keys = TRY(db::Statement::prepare(db, "SELECT estimate_id,revision,rowid FROM estimate_revisions"));
  while (TRY(keys.step())) {
    auto& best = newest[keys.text_view(0)];
    const auto revision = TRY(column_integer(keys.handle(), 1));
    if (revision > best.first) best = {revision, keys.integer(2)};
  }
  auto names = TRY(db::Statement::prepare(db, kSnapshotNamesSql));
  std::vector<LatestRevision> latest;
  latest.reserve(newest.size());
  auto rows = TRY(db::Statement::prepare(db, kRevisionsSql));
  while (TRY(rows.step())) {
    const auto* best = newest.find(rows.text_view(kEstimateId));
    if (!best || best->second != rows.integer(kRowid)) continue;
    TRY(read_revision(latest.emplace_back(), rows, names));
  }
  std::sort(latest.begin(), latest.end(), [](const LatestRevision& a, const LatestRevision& b) {
    return a.created_at != b.created_at ? a.created_at > b.created_at : a.id < b.id;
  });
  return latest;
}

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

// A draft's names from the registers, none when a row its live identity needs is absent.
std::expected<std::optional<Names>, db::DbError> live_names_of(const LatestRevision& row,
                                                               std::optional<db::Statement>& statement, sqlite3* db) {
  if (!statement) statement.emplace(TRY(db::Statement::prepare(db, kLiveNamesSql)));
  statement->reset();
  const db::SqlValue values[] = {row.customer_id, row.vehicle_id, row.employee_id, row.inspection_id};
  TRY(statement->bind_all(values));
  TRY(statement->step());
  sqlite3_stmt* names = statement->handle();
  if (sqlite3_column_int64(names, 4) != 0) return std::nullopt;
  return Names{TRY(db::column_text(names, 0)), TRY(db::column_text(names, 1)), TRY(db::column_text(names, 2)),
               TRY(db::column_text(names, 3))};
}

// The snapshot's members that are texts (an absent member, or one of another type, is an empty
// text).
std::expected<Names, db::DbError> snapshot_names_of(const LatestRevision& row) {
  const auto members = json::parse_json(row.snapshot_names.value_or(""));
  if (!members || members->root().size() != 4) return std::unexpected(db::other_error("nomes do retrato ilegíveis"));
  Names names;
  std::string* fields[] = {&names.customer, &names.brand, &names.model, &names.plate};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto member = members->root().element(i);
    if (member.kind() == json::JsonKind::string) *fields[i] = std::string(member.as_string());
  }
  return names;
}

// Every estimate's number by its id.
std::expected<TextTable<std::int64_t>, db::DbError> estimate_numbers(sqlite3* db) {
  TextTable<std::int64_t> numbers;
  auto rows = TRY(db::Statement::prepare(db, "SELECT id,number FROM estimates WHERE number IS NOT NULL"));
  while (TRY(rows.step())) numbers[rows.text_view(0)] = TRY(column_integer(rows.handle(), 1));
  return numbers;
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
  std::optional<db::Statement> items, live_names;
  const auto numbers = TRY(estimate_numbers(db));
  const auto latest = TRY(latest_revisions(db));
  std::string out;
  out.reserve(kept.written + kept.written / 16);
  out += '[';
  std::optional<bool> has_workshop;
  for (bool first = true; const auto& row : latest) {
    const auto& id = row.id;
    TRY(parse_record_id(id));  // get_estimate would refuse it
    const auto* number = numbers.find(row.estimate_id);
    const auto live = number && row.live ? TRY(live_names_of(row, live_names, db)) : std::nullopt;
    if (!number || (row.live && !live)) return std::unexpected(db::other_error("orçamento com registro ausente"));
    if (row.live && !has_workshop) has_workshop = TRY(workshop_exists(db));
    if (row.live && !*has_workshop) return std::unexpected(db::other_error("oficina ausente"));
    const bool draft = row.status == "draft";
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
    const auto total = TRY(settled_total(sums, row.discount_kind, row.discount_value));
    const Names names = row.live ? *live : TRY(snapshot_names_of(row));
    if (!first) out += ',';
    first = false;
    append_key(out, "id", true);
    append_text(out, id);
    append_key(out, "estimate_id");
    append_text(out, row.estimate_id);
    append_key(out, "number");
    json::append_json_integer(out, *number);
    append_key(out, "revision");
    json::append_json_integer(out, row.revision);
    append_key(out, "status");
    append_text(out, row.status);
    append_key(out, "customer");
    append_text(out, names.customer);
    append_key(out, "vehicle");
    append_text(out, names.brand + " " + names.model);
    append_key(out, "plate");
    append_text(out, names.plate);
    append_key(out, "issue_date");
    append_text(out, row.issue_date);
    append_key(out, "valid_until");
    append_text(out, row.valid_until);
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
