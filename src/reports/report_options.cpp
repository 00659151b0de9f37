// The report filter options kept with the connection (see report_options.hpp).
#include "reports/report_options.hpp"

#include <map>
#include <memory>

#include "common/expected.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"

namespace velno::reports {
namespace {

using nlohmann::json;

constexpr auto kKeptOptions = "velno.reports.options";

struct KeptOptions {
  std::int64_t data_version = -1;
  std::int64_t changes = -1;  // the connection's change counter when the lists were read
  std::map<std::string_view, json> lists;  // by statement
};

// The rows of `sql` (a fixed statement below), from the kept lists while they are current.
std::expected<json, std::string> kept_rows(sqlite3* db, KeptOptions* kept, std::string_view sql) {
  if (kept) {
    if (const auto found = kept->lists.find(sql); found != kept->lists.end()) return found->second;
  }
  auto rows = TRY(db::query_rows_json(db, sql));
  if (kept) kept->lists.emplace(sql, rows);
  return rows;
}

// The kept lists, emptied when something changed since they were read; none when they may not
// be kept (a writing transaction) or the connection would not keep them.
std::expected<KeptOptions*, std::string> current_lists(sqlite3* db) {
  if (sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE) return nullptr;
  auto version = TRY(db::Statement::prepare(db, "PRAGMA data_version"));
  TRY(version.step());
  const std::int64_t data_version = version.integer(0);
  const std::int64_t changes = sqlite3_total_changes64(db);
  auto* kept = static_cast<KeptOptions*>(sqlite3_get_clientdata(db, kKeptOptions));
  if (!kept) {
    auto owned = std::make_unique<KeptOptions>();
    const auto release = [](void* options) { delete static_cast<KeptOptions*>(options); };
    // SQLite owns the lists from here; a failure to keep them has already released them.
    if (sqlite3_set_clientdata(db, kKeptOptions, owned.get(), release) != SQLITE_OK) return nullptr;
    kept = owned.release();
  }
  if (kept->data_version != data_version || kept->changes != changes) {
    kept->lists.clear();
    kept->data_version = data_version;
    kept->changes = changes;
  }
  return kept;
}

}  // namespace

std::expected<json, std::string> report_options(sqlite3* db, std::string_view kind) {
  auto* kept = TRY(current_lists(db));
  json options = json::object();
  options["employees"] = TRY(kept_rows(db, kept, "SELECT id,name,archived_at FROM employees ORDER BY name COLLATE NOCASE"));
  options["accounts"] =
      TRY(kept_rows(db, kept, "SELECT id,name,archived_at FROM finance_accounts ORDER BY name COLLATE NOCASE"));
  options["categories"] = TRY(kept_rows(
      db, kept,
      kind == "stock"
          ? "SELECT DISTINCT category FROM inventory_products WHERE category<>'' ORDER BY category COLLATE NOCASE"
          : "SELECT DISTINCT category FROM finance_titles ORDER BY category COLLATE NOCASE"));
  options["specialties"] = TRY(kept_rows(
      db, kept,
      "SELECT code FROM workshop_specialties UNION SELECT specialty FROM service_order_tasks UNION SELECT specialty "
      "FROM appointments UNION SELECT category FROM estimate_items ORDER BY 1"));
  return options;
}

}  // namespace velno::reports
