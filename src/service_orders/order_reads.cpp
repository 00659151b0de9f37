// The service-order reads, written as JSON text straight from the rows.
#include "service_orders/order_reads.hpp"

#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "finance/order_finance_view.hpp"
#include "service_orders/json_writer.hpp"

namespace velno::service_orders {
namespace {

using db::Statement;

// The refusal used when the order row's own JSON columns, `identity` or `source_snapshot`, are not
// text that append_stored_json accepts.
constexpr auto kInvalidOrder = "OS inválida.";
constexpr auto kInvalidLocalRecord = "Registro local inválido.";

// The columns are listed in byte order of their names, and write_order_document reads them by
// position 0 to 18. Adding or reordering a column shifts every index used there.
constexpr auto kOrderRow =
    "SELECT created_at,customer_id,delivered_at,delivered_by,delivered_name,due_date,employee_id,employee_name,"
    "id,identity,inspection_id,notes,number,source_revision_id,source_snapshot,status,updated_at,vehicle_id,version "
    "FROM service_orders WHERE id=?1";
// The columns follow the byte order of their names, so column i matches key i of append_tasks'
// kKeys. ORDER BY rowid returns tasks in insertion order.
constexpr auto kTasks =
    "SELECT completed_at,description,due_date,employee_id,employee_name,id,notes,priority,source_item_id,specialty,"
    "started_at,status FROM service_order_tasks WHERE order_id=?1 ORDER BY rowid";
constexpr auto kMaterials =
    "SELECT description,id,notes,quantity_milli,source_item_id,status,unit FROM service_order_materials "
    "WHERE order_id=?1 ORDER BY rowid";
// Events come in their `sequence` order, not rowid order.
constexpr auto kEvents =
    "SELECT action,created_at,detail,employee_id,employee_name,id FROM service_order_events "
    "WHERE order_id=?1 ORDER BY sequence";
// These rows go to query_rows_json, which keys them by column name. That is why the product's name
// gets the alias product_name.
constexpr auto kStockMovements =
    "SELECT m.id,m.kind,m.quantity_milli,m.notes,m.created_at,p.sku,p.name AS product_name,p.unit,e.employee_name "
    "FROM inventory_movements m JOIN inventory_products p ON p.id=m.product_id "
    "JOIN inventory_events e ON e.id=m.event_id WHERE m.order_id=?1 ORDER BY m.rowid";
// Reservations are ordered by created_at with id as the tie-breaker, so rows created at the same
// instant still come out in a stable order.
constexpr auto kStockReservations =
    "SELECT b.*,p.sku,p.name AS product_name,p.unit FROM inventory_reservation_balances b "
    "JOIN inventory_products p ON p.id=b.product_id WHERE b.order_id=?1 ORDER BY b.created_at,b.id";

// Appends `[row,row,…]`, each row written by `write` from the statement's current row.
template <class Write>
std::expected<void, std::string> append_rows(std::string& out, Statement& rows, Write write) {
  // A comma is written before every row except the first, so no rows gives `[]`. On a step or
  // write failure the function returns early and leaves an unclosed array in `out`;
  // write_order_document then drops the whole text.
  out += '[';
  bool first = true;
  while (TRY(rows.step())) {
    if (!first) out += ',';
    first = false;
    TRY(write(rows));
  }
  out += ']';
  return {};
}

// Rows of `sql` for the order, mapped by column name (the stock arrays).
std::expected<void, std::string> append_mapped_rows(std::string& out, sqlite3* db, std::string_view sql,
                                                    std::string_view order_id) {
  // The whole result is built as one JSON value before anything is appended, so a query failure
  // adds nothing to `out`.
  const auto rows = TRY(db::query_rows_json(db, sql, order_id));
  append_json_value(out, rows);
  return {};
}

std::expected<void, std::string> append_tasks(std::string& out, sqlite3* db, std::string_view order_id) {
  // order_id is bound to ?1 of kTasks.
  auto rows = TRY(Statement::prepare(db, kTasks, {order_id}));
  return append_rows(out, rows, [&](const Statement& row) -> std::expected<void, std::string> {
    ObjectWriter task(out);
    // Index i of kKeys names column i of kTasks, so the loop's bound of 12 must match both the key
    // count and the SELECT.
    static constexpr std::string_view kKeys[] = {"completed_at", "description",    "due_date",  "employee_id",
                                                 "employee_name", "id",            "notes",     "priority",
                                                 "source_item_id", "specialty",     "started_at", "status"};
    for (int column = 0; column < 12; ++column) task.column(kKeys[column], row, column);
    task.close();
    return {};
  });
}

std::expected<void, std::string> append_materials(std::string& out, sqlite3* db, std::string_view order_id) {
  auto rows = TRY(Statement::prepare(db, kMaterials, {order_id}));
  return append_rows(out, rows, [&](const Statement& row) -> std::expected<void, std::string> {
    ObjectWriter material(out);
    static constexpr std::string_view kKeys[] = {"description", "id",     "notes", "quantity_milli",
                                                 "source_item_id", "status", "unit"};
    // Same pairing as for tasks: the 7 keys follow kMaterials' column order.
    for (int column = 0; column < 7; ++column) material.column(kKeys[column], row, column);
    material.close();
    return {};
  });
}

std::expected<void, std::string> append_events(std::string& out, sqlite3* db, std::string_view order_id) {
  auto rows = TRY(Statement::prepare(db, kEvents, {order_id}));
  return append_rows(out, rows, [&](const Statement& row) -> std::expected<void, std::string> {
    ObjectWriter event(out);
    event.column("action", row, 0).column("created_at", row, 1);
    // `detail` is stored JSON text written as a JSON value, not as a quoted string. If it is not
    // JSON, the whole document is refused as "Registro local inválido.".
    if (!append_stored_json(event.member("detail"), row.text_view(2))) return std::unexpected(kInvalidLocalRecord);
    event.column("employee_id", row, 3).column("employee_name", row, 4).column("id", row, 5);
    event.close();
    return {};
  });
}

}  // namespace

std::expected<std::string, std::string> write_order_document(sqlite3* db, std::string_view order_id) {
  auto order = TRY(Statement::prepare(db, kOrderRow, {order_id}));
  // A missing row is the only case answered with kOrderNotFound; a failed step returns the
  // database's error through TRY.
  if (!TRY(order.step())) return std::unexpected(std::string(kOrderNotFound));

  // The row's own JSON first, as the document's first check.
  std::string identity, source_snapshot;
  // Both stored JSON texts are checked before any output is written. A bad row then yields "OS
  // inválida." and no partial document.
  if (!append_stored_json(identity, order.text_view(9))) return std::unexpected(kInvalidOrder);
  // A NULL snapshot becomes the JSON literal null instead of going through the stored-JSON check.
  if (order.is_null(14)) {
    source_snapshot = "null";
  } else if (!append_stored_json(source_snapshot, order.text_view(14))) {
    return std::unexpected(kInvalidOrder);
  }

  std::string out;
  // 16 KiB is reserved for the rows and arrays, plus the exact size of the two texts already
  // rendered.
  out.reserve(16 * 1024 + identity.size() + source_snapshot.size());
  ObjectWriter document(out);
  // Keys are written in byte order. The row's columns are therefore split around the arrays and
  // objects: events and finance after employee_name, identity after id, materials after
  // inspection_id, and so on.
  document.column("created_at", order, 0)
      .column("customer_id", order, 1)
      .column("delivered_at", order, 2)
      .column("delivered_by", order, 3)
      .column("delivered_name", order, 4)
      .column("due_date", order, 5)
      .column("employee_id", order, 6)
      .column("employee_name", order, 7);
  TRY(append_events(document.member("events"), db, order_id));
  // A failure of the finance summary aborts the document with that view's own sentence.
  const auto finance = TRY(finance::order_finance_summary(db, order_id));
  append_json_value(document.member("finance"), finance);
  document.column("id", order, 8);
  // The identity text was already checked at the top, so it is spliced in as it is.
  document.member("identity") += identity;
  document.column("inspection_id", order, 10);
  TRY(append_materials(document.member("materials"), db, order_id));
  document.column("notes", order, 11).column("number", order, 12).column("source_revision_id", order, 13);
  document.member("source_snapshot") += source_snapshot;
  document.column("status", order, 15);
  TRY(append_mapped_rows(document.member("stock_movements"), db, kStockMovements, order_id));
  TRY(append_mapped_rows(document.member("stock_reservations"), db, kStockReservations, order_id));
  TRY(append_tasks(document.member("tasks"), db, order_id));
  document.column("updated_at", order, 16).column("vehicle_id", order, 17).column("version", order, 18);
  document.close();
  return out;
}

std::expected<bridge::RawJson, std::string> get_service_order(const bridge::RecordId& input, sqlite3* db) {
  // The id must parse as a record id before the database is touched. It is then matched as the
  // text received.
  TRY(parse_record_id(input.id));
  // A deferred transaction makes every query of the document read the same database state. It is
  // committed only after the whole text has been built.
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto document = TRY(write_order_document(db, input.id));
  TRY(transaction.commit());
  return bridge::RawJson{std::move(document)};
}

}  // namespace velno::service_orders
