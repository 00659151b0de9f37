// Registers: the whole workspace (every customer and vehicle) and saving a customer.
#include <cstdio>
#include <sqlite3.h>

#include "harness/harness.hpp"

namespace velno::bench {
namespace {

// The workspace's rows as JSON by SQLite alone: the read's baseline, and the first answer of
// the start-up's baseline process.
constexpr auto kWorkspaceJsonSql =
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

}  // namespace

// Opens the database named by the one argument read-only and writes the workspace JSON to
// standard output, with no application code.
VELNO_BENCH_CHILD("plain-first-answer", plain_first_answer) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (arguments.size() != 1 || sqlite3_open_v2(arguments[0].c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, kWorkspaceJsonSql, -1, &statement, nullptr) != SQLITE_OK ||
      sqlite3_step(statement) != SQLITE_ROW)
    return 1;
  std::fwrite(sqlite3_column_text(statement, 0), 1, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)), stdout);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return 0;
}

VELNO_BENCHMARKS(register_benchmarks_of_registers) {
  bench.read("registers/load_workspace", Goal::ratio_at_most(2), "load_workspace", "", kWorkspaceJsonSql);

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
