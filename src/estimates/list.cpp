// list_estimates from one set-based query: the latest revisions with their names and their
// items summed in SQL, then the totals settled here by the rules of compute_estimate_totals.
#include "estimates/list.hpp"

#include <cstdint>
#include <optional>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "estimates/columns.hpp"
#include "estimates/forms.hpp"
#include "estimates/totals.hpp"
#include "json/json_text.hpp"

namespace velno::estimates {
namespace {

// One row per latest revision, in the list's order. Stored items always pass the table's
// checks, so the only refusals their totals can meet are the financial limit and a discount
// above the subtotal, and neither depends on the items' order: each line is summed here
// unless its product passes 9,000,000,000,000,499 (then `overflow` is set), which no
// accepted line or sum of 200 lines can overflow. A product is tested by division,
// since quantity × price itself may pass 64 bits.
//
// Names: a revision with a snapshot answers the members of its `identity` that are texts
// (else empty texts); one without answers the registers' rows, and `live_missing` is set when
// a row its live identity needs is absent, as get_estimate would then fail.
constexpr auto kListSql = R"sql(
SELECT r.id, r.estimate_id, e.number, r.revision, r.status, r.issue_date, r.valid_until,
       r.discount_kind, r.discount_value, r.snapshot IS NULL,
       CASE WHEN r.snapshot IS NULL THEN c.name
            WHEN json_type(r.snapshot, '$.identity.customer.name') = 'text'
            THEN json_extract(r.snapshot, '$.identity.customer.name') ELSE '' END,
       CASE WHEN r.snapshot IS NULL THEN v.brand
            WHEN json_type(r.snapshot, '$.identity.vehicle.brand') = 'text'
            THEN json_extract(r.snapshot, '$.identity.vehicle.brand') ELSE '' END,
       CASE WHEN r.snapshot IS NULL THEN v.model
            WHEN json_type(r.snapshot, '$.identity.vehicle.model') = 'text'
            THEN json_extract(r.snapshot, '$.identity.vehicle.model') ELSE '' END,
       CASE WHEN r.snapshot IS NULL THEN v.plate
            WHEN json_type(r.snapshot, '$.identity.vehicle.plate') = 'text'
            THEN json_extract(r.snapshot, '$.identity.vehicle.plate') ELSE '' END,
       r.snapshot IS NULL AND (c.id IS NULL OR v.id IS NULL
         OR (r.employee_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM employees WHERE id = r.employee_id))
         OR (r.inspection_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM inspections WHERE id = r.inspection_id))),
       s.overflow, s.subtotal, s.known_cost
FROM estimate_revisions r
LEFT JOIN estimates e ON e.id = r.estimate_id
LEFT JOIN customers c ON r.snapshot IS NULL AND c.id = r.customer_id
LEFT JOIN vehicles v ON r.snapshot IS NULL AND v.id = r.vehicle_id
LEFT JOIN (
  SELECT revision_id,
         max(line_over OR cost_over) AS overflow,
         sum(CASE WHEN line_over THEN 0 ELSE (quantity_milli * price_cents + 500) / 1000 END) AS subtotal,
         sum(CASE WHEN cost_over OR cost_cents IS NULL THEN 0 ELSE (quantity_milli * cost_cents + 500) / 1000 END)
           AS known_cost
  FROM (SELECT revision_id, quantity_milli, price_cents, cost_cents,
               price_cents > 0 AND quantity_milli > 9000000000000499 / price_cents AS line_over,
               coalesce(cost_cents > 0 AND quantity_milli > 9000000000000499 / cost_cents, 0) AS cost_over
        FROM estimate_items)
  GROUP BY revision_id
) s ON s.revision_id = r.id
WHERE r.revision = (SELECT MAX(revision) FROM estimate_revisions WHERE estimate_id = r.estimate_id)
ORDER BY r.created_at DESC, r.id
)sql";

// The total get_estimate computes for a revision whose items summed as in kListSql.
std::expected<std::int64_t, std::string> settled_total(sqlite3_stmt* row) {
  if (sqlite3_column_int64(row, 15) != 0) return std::unexpected(kFinancialLimitExceeded);
  EstimateTotals totals;
  totals.subtotal = sqlite3_column_int64(row, 16);
  totals.known_cost = sqlite3_column_int64(row, 17);
  if (totals.subtotal > kFinancialLimit || totals.known_cost > kFinancialLimit) {
    return std::unexpected(kFinancialLimitExceeded);
  }
  const auto kind = TRY(db::column_text(row, 7));
  const auto value = TRY(column_integer(row, 8));
  TRY(settle_estimate_totals(totals, kind, value));
  return totals.total;
}

// A draft's live identity needs the workshop's row.
std::expected<bool, db::DbError> workshop_exists(sqlite3* db) {
  auto row = TRY(db::Statement::prepare(db, "SELECT EXISTS(SELECT 1 FROM workshop WHERE id=1)"));
  return TRY(row.step()) && row.integer(0) != 0;
}

}  // namespace

std::expected<bridge::RawJson, std::string> list_estimates(sqlite3* db) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto rows = TRY(db::Statement::prepare(db, kListSql));
  std::string out = "[";
  std::optional<bool> has_workshop;
  for (bool first = true; TRY(rows.step()); first = false) {
    sqlite3_stmt* row = rows.handle();
    const bool live = sqlite3_column_int64(row, 9) != 0;
    if (sqlite3_column_type(row, 2) == SQLITE_NULL || sqlite3_column_int64(row, 14) != 0) {
      return std::unexpected(db::other_error("orçamento com registro ausente"));
    }
    const auto id = TRY(db::column_text(row, 0));
    TRY(parse_record_id(id));  // get_estimate would refuse it
    if (live && !has_workshop) has_workshop = TRY(workshop_exists(db));
    if (live && !*has_workshop) return std::unexpected(db::other_error("oficina ausente"));
    const auto total = TRY(settled_total(row));
    if (!first) out += ',';
    append_key(out, "id", true);
    append_text(out, id);
    append_key(out, "estimate_id");
    append_text(out, TRY(db::column_text(row, 1)));
    append_key(out, "number");
    json::append_json_integer(out, TRY(column_integer(row, 2)));
    append_key(out, "revision");
    json::append_json_integer(out, TRY(column_integer(row, 3)));
    append_key(out, "status");
    append_text(out, TRY(db::column_text(row, 4)));
    append_key(out, "customer");
    append_text(out, TRY(db::column_text(row, 10)));
    append_key(out, "vehicle");
    append_text(out, TRY(db::column_text(row, 11)) + " " + TRY(db::column_text(row, 12)));
    append_key(out, "plate");
    append_text(out, TRY(db::column_text(row, 13)));
    append_key(out, "issue_date");
    append_text(out, TRY(db::column_text(row, 5)));
    append_key(out, "valid_until");
    append_text(out, TRY(db::column_text(row, 6)));
    append_key(out, "total");
    json::append_json_integer(out, total);
    out += '}';
  }
  out += ']';
  TRY(transaction.commit());
  return bridge::RawJson{std::move(out)};
}

}  // namespace velno::estimates
