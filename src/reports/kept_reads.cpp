// Report reads kept with the connection (see kept_reads.hpp).
#include "reports/kept_reads.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "common/expected.hpp"
#include "common/text.hpp"
#include "db/kept_with_connection.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"

namespace velno::reports {
namespace {

using nlohmann::json;

struct KeptRead {
  std::vector<std::string> tables;  // what the statement reads
  db::TablesGeneration generation;  // when its rows were read; the default while none are kept
  json rows;
};

constexpr db::KeptSlot<std::map<std::string_view, KeptRead>> kKeptReads{"velno.reports.kept_reads"};

// The texts offered as specialties, one column of each of these tables.
constexpr std::array<std::string_view, 4> kSpecialtySources{
    "SELECT code FROM workshop_specialties", "SELECT specialty FROM service_order_tasks",
    "SELECT specialty FROM appointments", "SELECT category FROM estimate_items"};
const std::array<std::string, 4> kSpecialtyTables{"workshop_specialties", "service_order_tasks", "appointments",
                                                  "estimate_items"};

struct KeptSpecialties {
  db::TablesGeneration generation;  // when read; the default while none are kept
  json rows;
};

constexpr db::KeptSlot<KeptSpecialties> kKeptSpecialties{"velno.reports.specialties"};

// What "SELECT code FROM workshop_specialties UNION SELECT specialty FROM service_order_tasks
// UNION SELECT specialty FROM appointments UNION SELECT category FROM estimate_items ORDER BY 1"
// answers (every column NOT NULL in a STRICT table: texts only), gathered here from one plain
// pass over each table: SQLite's UNION or DISTINCT looks every one of ten years of tasks and
// items up in a temporary index, a third of the read.
std::expected<json, std::string> read_specialties(sqlite3* db) {
  std::vector<std::string> texts;  // distinct; a few dozen at most in practice
  for (const auto sql : kSpecialtySources) {
    auto rows = TRY(db::Statement::prepare(db, sql));
    const std::string* last = nullptr;  // runs of one text are common: spare the search
    while (TRY(rows.step())) {
      const auto text = rows.text_view(0);
      if (last && text == *last) continue;
      auto found = std::ranges::find(texts, text);
      if (found == texts.end()) found = texts.emplace(texts.end(), text);
      last = &*found;
    }
  }
  std::ranges::sort(texts);  // bytewise, as the BINARY collation orders them
  json rows = json::array();
  for (const auto& text : texts) rows.push_back({{"code", replace_invalid_utf8(text)}});
  return rows;
}

// The specialty rows, kept while the four tables stay unchanged; what a writing transaction
// reads is answered, not kept.
std::expected<json, std::string> specialty_rows(sqlite3* db) {
  auto& kept = *TRY(db::kept_with_connection(db, kKeptSpecialties));
  const auto now = TRY(db::tables_generation(db, kSpecialtyTables));
  if (kept.generation == now) return kept.rows;
  auto rows = TRY(read_specialties(db));
  if (!db::in_write_transaction(db)) kept = {.generation = now, .rows = rows};
  return rows;
}

}  // namespace

std::expected<json, std::string> kept_rows(sqlite3* db, std::string_view sql, std::span<const std::string> also_read) {
  auto& kept = *TRY(db::kept_with_connection(db, kKeptReads));
  auto found = kept.find(sql);
  if (found == kept.end()) {
    auto tables = TRY(db::tables_read(db, sql));
    tables.insert(tables.end(), also_read.begin(), also_read.end());
    found = kept.emplace(sql, KeptRead{.tables = std::move(tables), .generation = {}, .rows = {}}).first;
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
  options["specialties"] = TRY(specialty_rows(db));
  return options;
}

}  // namespace velno::reports
