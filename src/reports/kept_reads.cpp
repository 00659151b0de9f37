// Report reads kept with the connection (see kept_reads.hpp).
#include "reports/kept_reads.hpp"

#include <map>
#include <memory>

#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"

namespace velno::reports {
namespace {

using nlohmann::json;

constexpr auto kKeptReads = "velno.reports.kept_reads";

struct KeptReads {
  std::int64_t data_version = -1;
  std::int64_t changes = -1;  // the connection's change counter when the rows were read
  std::map<std::string_view, json> rows;  // by statement
};

// The kept rows, emptied when something changed since they were read; none when they may not be
// kept (a writing transaction) or the connection would not keep them.
std::expected<KeptReads*, std::string> current_reads(sqlite3* db) {
  if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE) return nullptr;
  auto version = TRY(db::Statement::prepare(db, "PRAGMA data_version"));
  TRY(version.step());
  const std::int64_t data_version = version.integer(0);
  const std::int64_t changes = sqlite3_total_changes64(db);
  auto* kept = static_cast<KeptReads*>(sqlite3_get_clientdata(db, kKeptReads));
  if (!kept) {
    auto owned = std::make_unique<KeptReads>();
    const auto release = [](void* reads) { delete static_cast<KeptReads*>(reads); };
    // SQLite owns the rows from here; a failure to keep them has already released them.
    if (sqlite3_set_clientdata(db, kKeptReads, owned.get(), release) != SQLITE_OK) return nullptr;
    kept = owned.release();
  }
  if (kept->data_version != data_version || kept->changes != changes) {
    kept->rows.clear();
    kept->data_version = data_version;
    kept->changes = changes;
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
