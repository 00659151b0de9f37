// Report reads kept with the connection (see kept_reads.hpp).
#include "reports/kept_reads.hpp"

#include <map>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/rows.hpp"

namespace velno::reports {
namespace {

using nlohmann::json;

struct KeptReads {
  db::Generation generation;  // when the rows were read
  std::map<std::string_view, json> rows;  // by statement
};

constexpr db::KeptSlot<KeptReads> kKeptReads{"velno.reports.kept_reads"};

// The kept rows, emptied when something changed since they were read; none when they may not be
// kept (a writing transaction).
std::expected<KeptReads*, std::string> current_reads(sqlite3* db) {
  if (db::in_write_transaction(db)) return nullptr;
  const auto now = TRY(db::current_generation(db));
  auto* kept = TRY(db::kept_with_connection(db, kKeptReads));
  if (kept->generation != now) {
    kept->rows.clear();
    kept->generation = now;
  }
  return kept;
}

}  // namespace

std::expected<json, std::string> kept_rows(sqlite3* db, std::string_view sql) {
  auto* kept = TRY(current_reads(db));
  if (kept) {
    if (const auto found = kept->rows.find(sql); found != kept->rows.end()) return found->second;
  }
  auto rows = TRY(db::query_rows_json(db, sql));
  if (kept) kept->rows.emplace(sql, rows);
  return rows;
}

std::expected<json, std::string> report_options(sqlite3* db, std::string_view kind) {
  json options = json::object();
  options["employees"] = TRY(kept_rows(db, "SELECT id,name,archived_at FROM employees ORDER BY name COLLATE NOCASE"));
  options["accounts"] =
      TRY(kept_rows(db, "SELECT id,name,archived_at FROM finance_accounts ORDER BY name COLLATE NOCASE"));
  options["categories"] = TRY(kept_rows(
      db,
      kind == "stock"
          ? "SELECT DISTINCT category FROM inventory_products WHERE category<>'' ORDER BY category COLLATE NOCASE"
          : "SELECT DISTINCT category FROM finance_titles ORDER BY category COLLATE NOCASE"));
  options["specialties"] = TRY(kept_rows(
      db,
      "SELECT code FROM workshop_specialties UNION SELECT specialty FROM service_order_tasks UNION SELECT specialty "
      "FROM appointments UNION SELECT category FROM estimate_items ORDER BY 1"));
  return options;
}

}  // namespace velno::reports
