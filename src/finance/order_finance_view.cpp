// The service-order finance view.
//
// The titles of an order are those linked to it plus every estimate title of its estimate. A
// single statement with "l.order_id=?1 OR t.source_id=…" scans every title of the workshop on
// each order read, so the set is gathered through the indexes instead — the links by order, the
// active estimate titles by their partial unique index, the cancelled ones from the set kept
// with the connection (cancelled_estimate_titles.hpp) — and the payments through the entries'
// title index. The single statements are kept in the tests, which compare both on fixtures.
#include "finance/order_finance_view.hpp"

#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "common/ids.hpp"
#include "db/kept_with_connection.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "finance/cancelled_estimate_titles.hpp"
#include "finance/title_sources.hpp"
#include "json/json_document.hpp"
#include "json/json_fields.hpp"
#include "json/json_text.hpp"
#include "json/record_reader.hpp"

namespace velno::finance {
namespace {

using db::Statement;
using Json = nlohmann::json;

// The source object of an approved revision never changes: the revision's customer and
// snapshot are frozen once it leaves draft, the estimate's header always, and approval is
// final. Each is read once and kept with the connection; another connection's commit drops
// them all (a restore written through one may bring back another history).
struct KeptEstimateSources {
  std::int64_t data_version = -1;  // of the connection when read
  std::unordered_map<std::string, Json> by_revision;
};
constexpr db::KeptSlot<KeptEstimateSources> kKeptEstimateSources{"velno.finance.estimate_sources"};

constexpr std::int64_t kMaxCents = 9'000'000'000'000;

// The titles of one order, in title number order (?4: the rowids of its estimate's cancelled
// titles as a JSON array); `pays_here` (dropped from the row) marks the titles whose payments
// the order shows: those linked to it and the estimate titles of its own revision.
constexpr auto kOrderTitles =
    "SELECT t.*,l.order_id,l.commercial_snapshot,"
    "COALESCE((SELECT sum(amount_cents) FROM finance_entries WHERE title_id=t.id),0) AS paid_cents,"
    "(l.order_id=?1 OR (t.source_kind='estimate' AND json_extract(t.source_snapshot,'$.revision_id')=?3)) AS pays_here "
    "FROM finance_titles t LEFT JOIN finance_order_links l ON l.title_id=t.id "
    "WHERE t.rowid IN ("
    "SELECT linked.rowid FROM finance_order_links k JOIN finance_titles linked ON linked.id=k.title_id "
    "WHERE k.order_id=?1 "
    "UNION ALL SELECT rowid FROM finance_titles "
    "WHERE source_kind='estimate' AND source_id=?2 AND source_kind<>'manual' AND cancelled_at IS NULL "
    "UNION ALL SELECT value FROM json_each(?4)) "
    "ORDER BY t.number";

constexpr auto kTitlePayments =
    "SELECT e.id,e.title_id,e.kind,e.amount_cents,e.entry_date,e.created_at,e.notes,e.reverses_id,"
    "d.occurred_at,d.method,d.reference,ev.employee_name "
    "FROM finance_entries e LEFT JOIN finance_payment_details d ON d.entry_id=e.id "
    "JOIN finance_events ev ON ev.id=e.event_id "
    "WHERE e.title_id IN (SELECT value FROM json_each(?1)) ORDER BY e.entry_date,e.rowid";

// A JSON integer within the signed 64-bit range.
std::optional<std::int64_t> integer_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto member = object.find(key);
  if (member == object.end() || !member->is_number_integer()) return std::nullopt;
  if (member->is_number_unsigned() &&
      member->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::nullopt;
  }
  return member->get<std::int64_t>();
}

Json member_or_null(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto member = object.find(key);
  return member == object.end() ? Json(nullptr) : *member;
}

// The approved revision's total frozen in the order's source snapshot, if it is an integer.
std::expected<std::optional<std::int64_t>, std::string> approved_total(const Json& order) {
  if (!order["source_snapshot"].is_string()) return std::nullopt;
  const auto source = TRY(parse_commercial_json(order, "source_snapshot"));
  return integer_member(member_or_null(member_or_null(source, "snapshot"), "totals"), "total");
}

// `amount_cents` of a title's commercial snapshot, when it parses and holds such an integer.
std::optional<std::int64_t> commercial_amount(const Json& title) {
  const auto snapshot = parse_commercial_json(title, "commercial_snapshot");
  if (!snapshot) return std::nullopt;
  return integer_member(*snapshot, "amount_cents");
}

bool compatible(const Json& order, std::string_view order_id, const std::optional<std::int64_t>& total,
                const Json& title) {
  bool origin = false;
  if (order["source_revision_id"].is_string()) {
    const auto source = parse_commercial_json(title, "source_snapshot");
    origin = source && member_or_null(*source, "revision_id") == order["source_revision_id"];
  } else {
    origin = title["order_id"].is_string() && title["order_id"].get_ref<const std::string&>() == order_id;
  }
  const auto expected = total ? total : commercial_amount(title);
  return origin && title["customer_id"] == order["customer_id"] && expected &&
         integer_member(title, "amount_cents") == expected;
}

// The estimate id frozen in the order's source snapshot, as the titles' `source_id` is compared.
std::expected<std::optional<std::string>, std::string> order_estimate_id(sqlite3* db, std::string_view order_id) {
  auto row = TRY(Statement::prepare(
      db, "SELECT json_extract(source_snapshot,'$.estimate_id') FROM service_orders WHERE id=?1", {order_id}));
  if (!TRY(row.step()) || sqlite3_column_type(row.handle(), 0) != SQLITE_TEXT) return std::nullopt;
  return row.text(0);
}

// The rows of `statement` as objects by column name.
std::expected<Json, std::string> rows_of(Statement& statement) {
  const auto names = db::column_names(statement.handle());
  Json rows = Json::array();
  while (auto row = TRY(db::row_to_json_object(names, statement.handle()))) rows.push_back(std::move(*row));
  return rows;
}

// The approved revisions without an active estimate title (for any revision of their estimate),
// newest first. Joined here by rowid over three covering indexes: the plain statement reads the
// row of every approved revision for its estimate, tens of thousands of scattered pages on a long
// history.
std::expected<std::vector<std::string>, std::string> revisions_awaiting_title(sqlite3* db) {
  std::unordered_set<std::int64_t> approved;
  auto approved_rows = TRY(Statement::prepare(db, "SELECT rowid FROM estimate_revisions WHERE status='approved'"));
  while (TRY(approved_rows.step())) approved.insert(approved_rows.integer(0));
  TextTable<bool> titled;
  auto titles = TRY(Statement::prepare(
      db,
      "SELECT source_id FROM finance_titles WHERE source_kind='estimate' AND source_kind<>'manual' AND "
      "cancelled_at IS NULL"));
  while (TRY(titles.step())) titled[titles.text_view(0)] = true;
  std::string awaiting = "[";
  auto estimates = TRY(Statement::prepare(db, "SELECT rowid,estimate_id FROM estimate_revisions"));
  while (TRY(estimates.step())) {
    if (!approved.contains(estimates.integer(0)) || titled.find(estimates.text_view(1))) continue;
    if (awaiting.size() > 1) awaiting += ',';
    json::append_json_integer(awaiting, estimates.integer(0));
  }
  awaiting += ']';
  std::vector<std::string> ids;
  auto rows = TRY(Statement::prepare(
      db, "SELECT id FROM estimate_revisions WHERE rowid IN (SELECT value FROM json_each(?1)) ORDER BY rowid DESC",
      {awaiting}));
  while (TRY(rows.step())) ids.push_back(rows.text(0));
  return ids;
}

}  // namespace

std::expected<Json, std::string> load_service_order_row(sqlite3* db, std::string_view order_id) {
  auto rows = TRY(db::query_rows_json(db, "SELECT * FROM service_orders WHERE id=?1", order_id));
  if (rows.empty()) return std::unexpected(std::string(kOrderNotFound));
  return std::move(rows[0]);
}

std::expected<Json, std::string> parse_commercial_json(const Json& row, std::string_view member) {
  std::string_view text;
  if (row.is_object()) {
    const auto found = row.find(member);
    if (found != row.end() && found->is_string()) text = found->get_ref<const std::string&>();
  }
  const auto document = json::parse_json(text);
  if (!document) return std::unexpected(std::string(kInvalidCommercialOrigin));
  return json::to_nlohmann(document->root());
}

std::expected<Json, std::string> order_finance_summary(sqlite3* db, std::string_view order_id) {
  const auto order = TRY(load_service_order_row(db, order_id));
  const auto total = TRY(approved_total(order));

  const auto estimate_id = TRY(order_estimate_id(db, order_id));
  const auto& revision_id = order["source_revision_id"];
  const std::optional<std::string> order_revision =
      revision_id.is_string() ? std::optional(revision_id.get<std::string>()) : std::nullopt;
  std::string cancelled = "[";
  if (estimate_id) {
    const auto rowids = TRY(cancelled_estimate_titles(db, *estimate_id));
    for (const auto rowid : rowids) {
      if (cancelled.size() > 1) cancelled += ',';
      cancelled += std::to_string(rowid);
    }
  }
  cancelled += ']';
  auto statement = TRY(Statement::prepare(db, kOrderTitles, {order_id, estimate_id, order_revision, cancelled}));
  Json titles = TRY(rows_of(statement));

  Json paying_titles = Json::array();
  std::vector<const Json*> active;
  for (auto& title : titles) {
    if (title["pays_here"] == 1) paying_titles.push_back(title["id"]);
    title.erase("pays_here");
    title["compatible"] = compatible(order, order_id, total, title);
    if (title["cancelled_at"].is_null()) active.push_back(&title);
  }
  const bool pending = active.size() >= 2 || (active.size() == 1 && !(*active[0])["compatible"].get<bool>());
  const Json* charge = !pending && active.size() == 1 ? active[0] : nullptr;

  Json reference = nullptr;
  if (total) {
    reference = *total;
  } else if (const Json* source = charge ? charge : (titles.empty() ? nullptr : &titles.back())) {
    if (const auto amount = commercial_amount(*source)) reference = *amount;
  }

  Json summary = Json::object();
  summary["reference_cents"] = reference;
  summary["amount_cents"] = summary["paid_cents"] = summary["balance_cents"] = nullptr;
  std::string status = pending ? "conflict" : titles.empty() ? "unbilled" : "cancelled";
  if (charge) {
    const auto amount = json::json_i64_field(*charge, "amount_cents");
    const auto paid = json::json_i64_field(*charge, "paid_cents");
    summary["amount_cents"] = amount;
    summary["paid_cents"] = paid;
    summary["balance_cents"] = amount - paid;
    status = paid == amount ? "paid" : paid > 0 ? "partial" : "open";
  }
  summary["status"] = status;
  summary["commercial_pending"] = pending;
  summary["cancelled_order_has_charge"] = order["status"] == "cancelled" && !active.empty();

  const std::string paying = paying_titles.dump();
  auto payments = TRY(Statement::prepare(db, kTitlePayments, {paying}));
  summary["payments"] = TRY(rows_of(payments));
  summary["titles"] = std::move(titles);
  return summary;
}

std::expected<Json, std::string> pending_finance_sources(sqlite3* db) {
  auto& kept = *TRY(db::kept_with_connection(db, kKeptEstimateSources));
  const auto now = TRY(db::current_generation(db));
  if (kept.data_version != now.data_version) {
    kept.by_revision.clear();
    kept.data_version = now.data_version;
  }
  const bool may_keep = !db::in_write_transaction(db);
  Json sources = Json::array();
  const auto add_source = [&](Json source) {
    if (json::json_i64_field(source, "reference_cents") > 0) sources.push_back(std::move(source));
  };

  // The sources not kept yet are read together, each once per approved revision.
  const auto revisions = TRY(revisions_awaiting_title(db));
  std::string unread = "[";
  for (const auto& revision : revisions) {
    if (kept.by_revision.contains(revision)) continue;
    TRY(parse_record_id(revision));
    if (unread.size() > 1) unread += ',';
    unread += Json(revision).dump();
  }
  unread += ']';
  std::unordered_map<std::string, Json> read_now;  // not kept: this transaction may yet roll back
  auto& into = may_keep ? kept.by_revision : read_now;
  if (unread.size() > 2) {
    TRY(approved_estimate_sources(db, unread, [&](std::string_view revision_id, Json source) {
      into.insert_or_assign(std::string(revision_id), std::move(source));
    }));
  }
  for (const auto& revision : revisions) {
    const auto kept_source = kept.by_revision.find(revision);
    const auto read_source = read_now.find(revision);
    if (kept_source != kept.by_revision.end()) {
      add_source(kept_source->second);
    } else if (read_source != read_now.end()) {
      add_source(read_source->second);
    } else {
      return std::unexpected("Escolha revisão aprovada existente.");
    }
  }

  // Receipts through the purchases (a receipt's event is written on its purchase): the events of
  // each purchase by their entity index, where the action alone scans every inventory event.
  auto receipts = TRY(Statement::prepare(
      db,
      "SELECT e.id FROM purchase_orders p CROSS JOIN inventory_events e ON e.entity_id=p.id WHERE "
      "e.action='purchase_receive' AND NOT EXISTS(SELECT 1 FROM finance_titles t WHERE "
      "t.source_kind='purchase_receipt' AND t.source_id=e.id AND t.source_kind<>'manual' AND t.cancelled_at IS NULL) "
      "ORDER BY e.sequence DESC"));
  while (TRY(receipts.step())) add_source(TRY(order_finance_source(db, "purchase_receipt", receipts.text_view(0))));
  return sources;
}

}  // namespace velno::finance
