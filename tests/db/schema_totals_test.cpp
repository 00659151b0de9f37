// The schema as a whole after all 17 scripts: its object totals, the abort codes that its
// triggers raise, its health checks, and upgrades from every earlier version keeping their rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/embedded_file.hpp"
#include "db/abort_codes.hpp"
#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

// Must equal the number of embedded migration scripts, which CurrentSchema asserts.
constexpr int kCurrentVersion = 17;

// Every value of the first column of `sql`, in order; a failure fails the current test.
std::vector<std::string> column(SchemaDb& db, const std::string& sql) {
  std::vector<std::string> values;
  sqlite3_stmt* statement = nullptr;
  // Only the first statement of `sql` is prepared; any text after it is ignored.
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << " -> " << sqlite3_errmsg(db.handle());
    return values;
  }
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    // A NULL value is read as an empty string, so NULL and '' look the same in the result.
    values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  // An error during stepping ends the loop without SQLITE_DONE; the rows read up to that point are
  // still returned.
  if (rc != SQLITE_DONE) ADD_FAILURE() << sql << " -> " << sqlite3_errmsg(db.handle());
  sqlite3_finalize(statement);
  return values;
}

// The distinct codes of every RAISE(ABORT, '...') in the schema's SQL.
std::set<std::string> raised_codes(SchemaDb& db) {
  // Case-insensitive, so any spelling of RAISE/ABORT counts. The capture is the quoted code, which
  // cannot contain a quote.
  static const std::regex raise(R"(RAISE\s*\(\s*ABORT\s*,\s*'([^']+)'\s*\))", std::regex::icase);
  std::set<std::string> codes;
  // Rows with NULL sql, such as automatic indexes, are skipped.
  for (const auto& sql : column(db, "SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL")) {
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), raise);
         it != std::sregex_iterator(); ++it) {
      codes.insert((*it)[1].str());
    }
  }
  return codes;
}

long long objects(SchemaDb& db, const char* type) {
  // The underscore is escaped because _ is a LIKE wildcard. Names beginning with sqlite_ are left
  // out, which is why sqlite_sequence is checked on its own below.
  return db.count(std::string("SELECT count(*) FROM sqlite_schema WHERE type = '") + type +
                  "' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
}

TEST(SchemaTotals, CurrentSchema) {
  ASSERT_EQ(embedded::migrations().size(), static_cast<std::size_t>(kCurrentVersion));
  SchemaDb db(kCurrentVersion);
  EXPECT_EQ(objects(db, "table"), 45);
  EXPECT_EQ(db.count("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                     "name = 'sqlite_sequence'"),
            1);
  EXPECT_EQ(objects(db, "index"), 52);
  EXPECT_EQ(objects(db, "trigger"), 149);
  EXPECT_EQ(column(db, "SELECT name FROM sqlite_schema WHERE type = 'view' ORDER BY name"),
            (std::vector<std::string>{"inventory_product_balances",
                                      "inventory_reservation_balances"}));
  EXPECT_EQ(raised_codes(db).size(), 96u);
  EXPECT_EQ(db.scalar("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(db.count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(db.count("PRAGMA user_version"), kCurrentVersion);
}

TEST(SchemaTotals, AbortCodeListMatchesTheSchema) {
  SchemaDb db(kCurrentVersion);
  // Equal sizes mean kAbortCodes has no duplicates. Equal sets then mean every listed code is
  // raised somewhere and every raised code is listed.
  const std::set<std::string> listed(db::kAbortCodes.begin(), db::kAbortCodes.end());
  EXPECT_EQ(listed.size(), db::kAbortCodes.size());
  EXPECT_EQ(raised_codes(db), listed);
}

// What scripts 9 to 17 each add: tables, named indexes, triggers, views and new abort codes.
TEST(SchemaTotals, LaterScriptsAddTheirObjects) {
  // Counts are differences measured before and after each single step. Summed, the rows add 22
  // tables, 30 indexes, 82 triggers, 2 views and 57 codes. Against CurrentSchema's totals, that
  // puts version 8 at 23 tables, 22 indexes, 67 triggers, no views and 39 codes.
  const struct {
    int version;
    long long tables, indexes, triggers, views;
    std::size_t codes;
  } scripts[] = {
      {9, 1, 1, 5, 0, 4},    {10, 6, 7, 20, 0, 15}, {11, 5, 8, 16, 0, 10},
      {12, 2, 3, 8, 0, 5},   {13, 1, 2, 2, 0, 2},   {14, 0, 1, 0, 0, 0},
      {15, 2, 4, 12, 2, 7},  {16, 2, 1, 8, 0, 5},   {17, 3, 3, 11, 0, 9},
  };
  SchemaDb db(8);
  for (const auto& s : scripts) {
    SCOPED_TRACE("migration " + std::to_string(s.version));
    const auto tables = objects(db, "table"), indexes = objects(db, "index"),
               triggers = objects(db, "trigger"), views = objects(db, "view");
    const auto codes = raised_codes(db);
    // Migrates one step at a time. The rows must stay in ascending order from 9 so that each step
    // starts where the previous one ended.
    db.migrate(s.version - 1, s.version);
    EXPECT_EQ(objects(db, "table") - tables, s.tables);
    EXPECT_EQ(objects(db, "index") - indexes, s.indexes);
    EXPECT_EQ(objects(db, "trigger") - triggers, s.triggers);
    EXPECT_EQ(objects(db, "view") - views, s.views);
    EXPECT_EQ(raised_codes(db).size() - codes.size(), s.codes);
  }
}

// A few rows in every table that exists at `version`, written with the schema untrusted as the
// live connection runs it.
void add_rows(SchemaDb& db, int version) {
  // With trusted_schema off, triggers, views and checks fired by these inserts may only call
  // functions SQLite marks as innocuous.
  db.exec("PRAGMA trusted_schema = OFF");
  add_customer(db, "c1", "12345678901");
  add_vehicle(db, "v1", "c1", "ABC1D23");
  db.exec("UPDATE workshop SET phone = '51 3333-0000'");
  if (version >= 3) {
    add_inspection(db, "i1", "v1");
    db.exec("INSERT INTO inspection_checklist (inspection_id, item_key, state) "
            "VALUES ('i1', 'brakes', 'regular')");
    db.exec("INSERT INTO inspection_history (inspection_id, action, actor, detail) "
            "VALUES ('i1', 'created', 'Ana Souza', '{}')");
  }
  if (version >= 4) add_employee(db, "e1");
  if (version >= 5) {
    add_estimate(db, "est1", 1);
    add_revision(db, "rv1", "est1", 1, "c1", "v1");
    add_estimate_item(db, "it1", "rv1", 0);
    db.exec("INSERT INTO workshop_specialties (code) VALUES ('brakes')");
  }
  if (version >= 8) {
    add_order(db, "o1", 1, "c1", "v1");
    move_order(db, "o1", {"open"});
    add_task(db, "t1", "o1");
    add_material(db, "m1", "o1");
    db.exec("UPDATE service_order_materials SET unit = 'unit' WHERE id = 'm1'");
    db.exec("INSERT INTO service_order_events (id, order_id, request_id, command, action, detail, "
            "employee_id, employee_name) VALUES ('sev1', 'o1', 'req-sev1', '{}', 'open', '{}', "
            "'e1', 'Ana Souza')");
  }
  if (version >= 9) {
    db.exec("INSERT INTO service_order_task_production (task_id, stage_code) "
            "VALUES ('t1', 'diagnosis')");
  }
  if (version >= 10) {
    add_product(db, "p1");
    add_movement(db, "mv1", "p1", 5000);
    db.exec("INSERT INTO suppliers (id, name, document) VALUES ('s1', 'Auto Peças Sul', '1')");
    db.exec("INSERT INTO purchase_orders (id, number, supplier_id, supplier_name) "
            "VALUES ('po1', 1, 's1', 'Auto Peças Sul')");
    db.exec("INSERT INTO purchase_items (id, purchase_id, product_id, description, unit, "
            "quantity_milli, unit_cost_cents) VALUES ('pi1', 'po1', 'p1', 'Filtro', 'unit', "
            "1000, 1500)");
  }
  if (version >= 11) {
    add_account(db, "a1");
    add_opening(db, "a1", 10000);
    add_title(db, "tm", 1, "receivable", 5000);
  }
  if (version >= 12) {
    add_appointment(db, "ap1", 1, "2099-03-10T12:00:00Z", "2099-03-10T13:00:00Z", "e1");
    db.exec("INSERT INTO appointment_events (id, request_id, command, appointment_id, action, "
            "detail, employee_id, employee_name) VALUES ('aev1', 'req-aev1', '{}', 'ap1', "
            "'create', '{}', 'e1', 'Ana Souza')");
  }
  if (version >= 13) {
    db.exec("UPDATE app_maintenance SET installation_id = '3f1c2a4e-8b7d-4c6e-9a1b-2d3e4f5a6b7c'");
  }
  if (version >= 14) db.exec("UPDATE inventory_products SET category = 'Filtros'");
  if (version >= 15) {
    // The reservation names its initial entry 'r1-e', which only a later statement inserts, so the
    // three inserts are grouped in one transaction.
    db.exec("BEGIN; INSERT INTO inventory_events (id, request_id, command, entity_id, action, "
            "detail, employee_id, employee_name) VALUES ('ev-r1', 'req-r1', '{}', 'r1', "
            "'reserve', '{}', 'e1', 'Ana Souza'); INSERT INTO inventory_reservations (id, "
            "product_id, order_id, material_id, initial_entry_id) VALUES ('r1', 'p1', 'o1', "
            "'m1', 'r1-e'); INSERT INTO inventory_reservation_entries (id, reservation_id, kind, "
            "quantity_milli, event_id, notes) VALUES ('r1-e', 'r1', 'reserve', 1000, 'ev-r1', "
            "'Reserva'); COMMIT;");
  }
  if (version >= 16) {
    db.exec("INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, "
            "amount_cents, entry_date, notes, event_id) VALUES ('pm1', 'a1', 'tm', 'payment', "
            "2000, 2000, '2026-03-02', 'Pagamento', 'ev-open-a1')");
    db.exec("INSERT INTO finance_payment_details (entry_id, occurred_at, method) "
            "VALUES ('pm1', '2026-03-02T10:00:00-03:00', 'pix')");
  }
}

// Every table's rows, each as the quoted values of the columns the table has now, in rowid
// order; keyed by table name. `columns_of` fixes the columns read (all of them when empty).
using TableRows = std::map<std::string, std::vector<std::string>>;
using TableColumns = std::map<std::string, std::vector<std::string>>;

TableColumns table_columns(SchemaDb& db) {
  TableColumns columns;
  for (const auto& table : column(db, "SELECT name FROM sqlite_schema WHERE type = 'table'")) {
    // hidden = 0 keeps ordinary columns and leaves out generated and hidden ones.
    columns[table] = column(db, "SELECT name FROM pragma_table_xinfo('" + table + "') "
                                "WHERE hidden = 0 ORDER BY cid");
  }
  return columns;
}

TableRows table_rows(SchemaDb& db, const TableColumns& columns) {
  TableRows rows;
  for (const auto& [table, names] : columns) {
    // The leading '' makes each row text start with a comma. quote() keeps NULL, text and numbers
    // apart; for example, columns id and name give ",'c1','Ana'".
    std::string row = "''";
    for (const auto& name : names) row += " || ',' || quote(\"" + name + "\")";
    rows[table] = column(db, "SELECT " + row + " FROM \"" + table + "\" ORDER BY rowid");
  }
  return rows;
}

std::vector<std::string> schema_rows(SchemaDb& db) {
  // Full SQL text is compared, so an upgraded schema must match a fresh build exactly, not just
  // have the same objects.
  return column(db, "SELECT type || '|' || name || '|' || tbl_name || '|' || "
                    "coalesce(sql, '') FROM sqlite_schema ORDER BY type, name");
}

TEST(SchemaTotals, EveryEarlierVersionUpgradesWithItsRowsIntact) {
  SchemaDb reference(kCurrentVersion);
  const auto current_schema = schema_rows(reference);
  // Covers every start version from 1 to 16, each in a fresh database.
  for (int version = 1; version < kCurrentVersion; ++version) {
    SCOPED_TRACE("from version " + std::to_string(version));
    SchemaDb db(version);
    add_rows(db, version);
    const auto columns = table_columns(db);
    const auto before = table_rows(db, columns);
    // Guards against add_rows having silently written nothing.
    ASSERT_EQ(before.at("customers").size(), 1u);
    db.migrate(version, kCurrentVersion);
    EXPECT_EQ(db.count("PRAGMA user_version"), kCurrentVersion);
    // Rows are read through the pre-upgrade column list. New columns are therefore ignored, but
    // every old column must keep its values and rowid order, and a dropped column makes the query
    // fail.
    EXPECT_EQ(table_rows(db, columns), before);
    EXPECT_EQ(schema_rows(db), current_schema);
    EXPECT_EQ(db.scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
  }
}

}  // namespace
}  // namespace velno::test
