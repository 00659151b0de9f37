// Title sources (see title_sources.hpp).
#include "finance/title_sources.hpp"

#include <cstdio>
#include <string>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "db/sql_functions.hpp"
#include "finance/ledger.hpp"
#include "json/json_fields.hpp"

namespace velno::finance {
namespace {

// An approved revision's source columns, before the statement's FROM.
constexpr std::string_view kEstimateSourceColumns =
    "SELECT r.id AS revision_id,r.estimate_id,e.number,r.revision,r.customer_id,"
    "json_extract(r.snapshot,'$.identity.customer.name') AS party_name,json_extract(r.snapshot,'$.totals.total') "
    "AS reference_cents ";

// Builds an estimate's source object from one row of kEstimateSourceColumns. Both estimate_source
// and approved_estimate_sources use it, so they give the same object. key and revision_id both
// hold the revision id, and source_id holds the estimate's id. Number 42 and revision 3 give the
// description "Orçamento 000042 / revisão 3".
nlohmann::json estimate_source_object(std::string_view revision_id, const nlohmann::json& row) {
  return nlohmann::json{
      {"key", revision_id},
      {"source_id", row["estimate_id"]},
      {"revision_id", revision_id},
      {"source_kind", "estimate"},
      {"direction", "receivable"},
      {"party_kind", "customer"},
      {"party_id", row["customer_id"]},
      {"party_name", row["party_name"]},
      {"reference_cents", row["reference_cents"]},
      {"description", "Orçamento " + document_number(json::json_i64_field(row, "number")) + " / revisão " +
                          std::to_string(json::json_i64_field(row, "revision"))},
  };
}

// The status filter makes a revision that exists but is not approved fail the same way as an
// unknown id. Only the first row is used.
std::expected<nlohmann::json, std::string> estimate_source(sqlite3* db, std::string_view revision_id) {
  const auto rows = TRY(db::query_rows_json(
      db,
      std::string(kEstimateSourceColumns) +
          "FROM estimate_revisions r JOIN estimates e ON e.id=r.estimate_id WHERE r.id=?1 AND r.status='approved'",
      revision_id));
  if (rows.empty()) return std::unexpected("Escolha revisão aprovada existente.");
  return estimate_source_object(revision_id, rows[0]);
}

std::expected<nlohmann::json, std::string> receipt_source(sqlite3* db, std::string_view event_id) {
  // The event must be a purchase_receive inventory event, and its entity_id names the purchase
  // order that gives the number and the supplier.
  const auto rows = TRY(db::query_rows_json(
      db,
      "SELECT e.id,p.id AS purchase_id,p.number,p.supplier_id,p.supplier_name FROM inventory_events e JOIN "
      "purchase_orders p ON p.id=e.entity_id WHERE e.id=?1 AND e.action='purchase_receive'",
      event_id));
  if (rows.empty()) return std::unexpected("Recebimento de compra não encontrado.");
  const auto& row = rows[0];
  // Lists each purchase movement of the receipt in rowid order. net_milli is the movement's
  // quantity plus every movement that reverses it, or plus 0 when none does: 5000 received and a
  // -2000 reversal give 3000.
  auto items = TRY(db::query_rows_json(
      db,
      "SELECT m.id,m.purchase_item_id,i.description,i.unit_cost_cents,m.quantity_milli+COALESCE((SELECT "
      "sum(quantity_milli) FROM inventory_movements WHERE reverses_id=m.id),0) AS net_milli FROM "
      "inventory_movements m JOIN purchase_items i ON i.id=m.purchase_item_id WHERE m.event_id=?1 AND "
      "m.kind='purchase' ORDER BY m.rowid",
      event_id));
  const db::Int128 total = receipt_lines_total_cents(items);
  // The rounded total must stay between 0 and kMaxCents. It is held as Int128 until this check and
  // is then written to JSON by i128_to_json.
  if (total < 0 || total > kMaxCents) return std::unexpected("Custo de referência excede limite.");
  return nlohmann::json{
      {"key", event_id},
      {"source_id", event_id},
      {"purchase_id", row["purchase_id"]},
      {"source_kind", "purchase_receipt"},
      {"direction", "payable"},
      {"party_kind", "supplier"},
      {"party_id", row["supplier_id"]},
      {"party_name", row["supplier_name"]},
      {"reference_cents", db::i128_to_json(total)},
      {"items", std::move(items)},
      {"description", "Compra " + document_number(json::json_i64_field(row, "number")) + " / recebimento"},
  };
}

}  // namespace

// Int128 keeps each product of two int64 values from overflowing. For net_milli 1500 at 333 cents,
// 499500 plus 500, divided by 1000, gives 500. At 1499 milli, 499167 gives 499.
db::Int128 receipt_lines_total_cents(const nlohmann::json& lines) {
  db::Int128 total = 0;
  for (const auto& line : lines) {
    const db::Int128 product =
        db::Int128{json::json_i64_field(line, "net_milli")} * json::json_i64_field(line, "unit_cost_cents");
    total += (product + 500) / 1000;
  }
  return total;
}

std::string document_number(std::int64_t number) {
  char digits[24];
  // %06lld pads with zeros to six characters. 24 bytes hold any 64-bit value, with its sign and
  // the terminator.
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(number));
  return digits;
}

std::expected<nlohmann::json, std::string> order_finance_source(sqlite3* db, std::string_view kind,
                                                                std::string_view id) {
  // The id is checked before the kind, so a malformed id gets the id's refusal whichever kind was
  // given.
  TRY(parse_record_id(id));
  if (kind == "estimate") return estimate_source(db, id);
  if (kind == "purchase_receipt") return receipt_source(db, id);
  return std::unexpected("Origem financeira inválida.");
}

std::expected<void, std::string> approved_estimate_sources(
    sqlite3* db, std::string_view revision_ids,
    const std::function<void(std::string_view revision_id, nlohmann::json source)>& found) {
  // One statement for them all: by the revisions' key, from the list, where a statement run once
  // per revision is prepared again on every run (its bound id is compared with a partial index).
  auto rows = TRY(db::Statement::prepare(
      db,
      std::string(kEstimateSourceColumns) +
          "FROM json_each(?1) j CROSS JOIN estimate_revisions r ON r.id=j.value JOIN estimates e ON "
          "e.id=r.estimate_id WHERE r.status='approved'",
      {revision_ids}));
  // Rows are read by these column names until row_to_json_object gives none. The revision_id
  // column of kEstimateSourceColumns keys the source handed to found.
  const auto names = db::column_names(rows.handle());
  while (auto row = TRY(db::row_to_json_object(names, rows.handle()))) {
    const auto& id = (*row)["revision_id"].get_ref<const std::string&>();
    found(id, estimate_source_object(id, *row));
  }
  return {};
}

}  // namespace velno::finance
