// Report reads kept with the connection (see kept_reads.hpp).
#include "reports/kept_reads.hpp"

#include <map>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"
#include "db/rows.hpp"

namespace velno::reports {
namespace {

using Json = nlohmann::json;

struct KeptRead {
  std::vector<std::string> tables;  // what the statement reads
  db::TablesGeneration generation;  // when its rows were read; the default while none are kept
  Json rows;
};

constexpr db::KeptSlot<std::map<std::string_view, KeptRead>> kKeptReads{"velno.reports.kept_reads"};

}  // namespace

std::expected<Json, std::string> kept_rows(sqlite3* db, std::string_view sql) {
  auto& kept = *TRY(db::kept_with_connection(db, kKeptReads));
  auto found = kept.find(sql);
  if (found == kept.end()) {
    found = kept.emplace(sql, KeptRead{.tables = TRY(db::tables_read(db, sql)), .generation = {}, .rows = {}}).first;
  }
  KeptRead& read = found->second;
  const auto now = TRY(db::tables_generation(db, read.tables));
  if (read.generation == now) return read.rows;
  auto rows = TRY(db::query_rows_json(db, sql));
  if (!db::in_write_transaction(db)) {
    read.rows = rows;
    read.generation = now;
  }
  return rows;
}

std::expected<Json, std::string> report_options(sqlite3* db, std::string_view kind) {
  Json options = Json::object();
  options["employees"] = TRY(kept_rows(db, "SELECT id,name,archived_at FROM employees ORDER BY name COLLATE NOCASE"));
  options["accounts"] =
      TRY(kept_rows(db, "SELECT id,name,archived_at FROM finance_accounts ORDER BY name COLLATE NOCASE"));
  options["categories"] = TRY(kept_rows(
      db,
      kind == "stock"
          ? "SELECT DISTINCT category FROM inventory_products WHERE category<>'' ORDER BY category COLLATE NOCASE"
          : "SELECT DISTINCT category FROM finance_titles ORDER BY category COLLATE NOCASE"));
  // Each arm made distinct on its own: a compound ordered as a whole would sort every one of
  // the ten years' tasks and items to merge them.
  options["specialties"] = TRY(kept_rows(
      db,
      "SELECT code FROM workshop_specialties UNION SELECT DISTINCT specialty FROM service_order_tasks UNION SELECT "
      "DISTINCT specialty FROM appointments UNION SELECT DISTINCT category FROM estimate_items ORDER BY 1"));
  return options;
}

}  // namespace velno::reports
