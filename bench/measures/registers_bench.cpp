// Registers: the whole workspace (every customer and vehicle), a record's history and saving a
// customer.
#include <cstdio>
#include <sqlite3.h>

#include "harness/harness.hpp"

namespace velno::bench {
namespace {

// The workspace's rows as JSON by SQLite alone: the read's baseline, and the first answer of
// the start-up's baseline process.
constexpr auto kRegisterWorkspaceJsonSql =
    "SELECT json_object("
    "'workshop', (SELECT json_object('name', name, 'phone', phone, 'email', email, 'address', address, 'logo', logo) "
    "FROM workshop),"
    "'customers', (SELECT json_group_array(json_object('id', id, 'name', name, 'document', document, 'phone', phone, "
    "'email', email, 'address', address, 'notes', notes, 'created_at', created_at, 'updated_at', updated_at, "
    "'archived_at', archived_at)) FROM (SELECT * FROM customers ORDER BY name COLLATE NOCASE, id)),"
    "'vehicles', (SELECT json_group_array(json_object('id', id, 'customer_id', customer_id, 'plate', plate, 'brand', "
    "brand, 'model', model, 'year', year, 'color', color, 'notes', notes, 'created_at', created_at, 'updated_at', "
    "updated_at, 'archived_at', archived_at)) FROM (SELECT * FROM vehicles ORDER BY created_at DESC, id)),"
    "'schema_version', 17)";

// A customer's and a vehicle's documents found by their own column alone: the history's baselines.
constexpr auto kCustomerDocumentsSql =
    "SELECT count(*) FROM (SELECT id FROM estimate_revisions WHERE customer_id=?1 UNION ALL SELECT id FROM "
    "service_orders WHERE customer_id=?1 UNION ALL SELECT id FROM appointments WHERE customer_id=?1 UNION ALL "
    "SELECT id FROM finance_titles WHERE customer_id=?1)";
constexpr auto kVehicleDocumentsSql =
    "SELECT count(*) FROM (SELECT id FROM inspections WHERE vehicle_id=?1 UNION ALL SELECT id FROM "
    "estimate_revisions WHERE vehicle_id=?1 UNION ALL SELECT id FROM service_orders WHERE vehicle_id=?1 UNION ALL "
    "SELECT id FROM appointments WHERE vehicle_id=?1)";

}  // namespace

// Opens the database named by the one argument read-only and writes the workspace JSON to
// standard output, with no application code.
VELNO_BENCH_CHILD("plain-first-answer", plain_first_answer) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (arguments.size() != 1 || sqlite3_open_v2(arguments[0].c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kRegisterWorkspaceJsonSql, -1, &statement, nullptr) != SQLITE_OK ||
      sqlite3_step(statement) != SQLITE_ROW)
    return 1;
  std::fwrite(sqlite3_column_text(statement, 0), 1, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)), stdout);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return 0;
}

VELNO_BENCHMARKS(register_benchmarks_of_registers) {
  bench.read("registers/load_workspace", Goal::ratio_at_most(2), "load_workspace", "", kRegisterWorkspaceJsonSql);

  // A record's history, first page, beside the bare reads of its documents by their customer or
  // vehicle column. No table has an index on the customer, so a small customer's history costs
  // the same scans as the busiest one's.
  const auto history = [&bench](const std::string& name, const char* subject, const std::string& id,
                                const char* baseline_sql) {
    bench.read("registers/load_record_history (" + name + ")", Goal::within_ms(100), "load_record_history",
               R"({"input":{"subject":")" + std::string(subject) + R"(","id":")" + id +
                   R"(","kind":"","offset":0,"limit":50}})",
               baseline_sql, {id});
  };
  history("busiest customer", "customer",
          bench.scalar("SELECT customer_id FROM service_orders GROUP BY customer_id ORDER BY count(*) DESC LIMIT 1"),
          kCustomerDocumentsSql);
  history("a customer with one order", "customer",
          bench.scalar("SELECT customer_id FROM service_orders GROUP BY customer_id HAVING count(*)=1 LIMIT 1"),
          kCustomerDocumentsSql);
  history("busiest vehicle", "vehicle",
          bench.scalar("SELECT vehicle_id FROM service_orders GROUP BY vehicle_id ORDER BY count(*) DESC LIMIT 1"),
          kVehicleDocumentsSql);

  // A new customer each run: the command's whole path (decode, checks, one transaction with
  // synchronous FULL) against a bare transaction inserting the same row.
  static int serial = 0;
  bench.add({.name = "registers/save_customer",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&bench](std::string& error) {
                   const auto answer = bench.workshop().caller().call(
                       "save_customer", R"({"input":{"name":"Cliente de Medida )" + std::to_string(++serial) +
                                            R"(","document":"","phone":"(11) 91234-5678","email":"","address":"","notes":""}})");
                   if (!answer.resolved) error = answer.text;
                   return answer.resolved;
                 }),
             .baseline = timed([&bench](std::string& error) {
               return bench.bare_transaction_on_application(
                   {{"INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES (lower(hex(randomblob(16))), "
                     "?1, '(11) 91234-5678', strftime('%Y-%m-%dT%H:%M:%fZ','now'), strftime('%Y-%m-%dT%H:%M:%fZ','now'))",
                     {"Cliente de Base " + std::to_string(++serial)}}})(error);
             })});
}

}  // namespace velno::bench
