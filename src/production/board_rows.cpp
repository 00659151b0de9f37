// Reading the production board's rows.
#include "production/board_rows.hpp"

#include <algorithm>

#include "common/expected.hpp"
#include "db/kept_with_connection.hpp"

namespace velno::production {
namespace {

using db::DbError;
using db::Statement;

constexpr std::string_view kOrderColumns =
    "SELECT o.id,o.number,o.status,o.version,o.employee_id,o.employee_name,o.due_date,o.created_at";
constexpr std::string_view kIdentityColumns =
    "json_extract(o.identity,'$.customer.name'),json_extract(o.identity,'$.vehicle.model'),"
    "json_extract(o.identity,'$.vehicle.plate')";
constexpr std::string_view kTaskColumns =
    "SELECT t.id,t.order_id,t.description,t.specialty,t.employee_id,t.employee_name,t.priority,t.status,"
    "t.due_date,t.notes,p.stage_code,p.block_reason,p.block_notes,p.blocked_material_id ";
constexpr std::string_view kTaskTables =
    "FROM service_order_tasks t LEFT JOIN service_order_task_production p ON p.task_id=t.id";
// Through the status index, and the tasks through their order's index.
constexpr std::string_view kNotDeliveredOrCancelled = "o.status IN ('draft','open','in_progress','waiting_parts','completed')";
// Completed and delivered orders have no open task: the schema completes an order only when
// each of its tasks is completed or cancelled, and freezes its tasks from then on.
constexpr std::string_view kMayHaveOpenTasks = "o.status IN ('draft','open','in_progress','waiting_parts','cancelled')";

BoardOrder order_from_row(const Statement& orders) {
  return {.id = orders.text(0),
          .number = orders.integer(1),
          .status = orders.text(2),
          .version = orders.integer(3),
          .employee_id = orders.optional_text(4),
          .employee_name = orders.text(5),
          .due_date = orders.text(6),
          .created_at = orders.text(7),
          .customer = {},
          .vehicle = {},
          .plate = {},
          .tasks = {}};
}

// The delivered and cancelled orders' board columns, kept with the connection by rowid.
//
// A board with terminal cards sorts every order of ten years by its due date, which no index
// holds, and reading the whole orders table (their snapshots fill a page per row) takes
// seconds. But a delivered or cancelled order is frozen (the schema refuses every update of
// it and every delete), so once read its columns stay true: each load reads only the rowids of
// such orders from the status index and the rows it has not kept yet. Rows read inside a
// writing transaction may yet roll back and are not kept. A restore replaces the database
// file only at start-up, before the connection exists.
struct ClosedOrder {
  std::string id, status, employee_name, due_date, created_at;
  std::optional<std::string> employee_id;
  std::int64_t number = 0, version = 0;
};
using KeptClosedOrders = std::unordered_map<std::int64_t, ClosedOrder>;
constexpr db::KeptSlot<KeptClosedOrders> kKeptClosedOrders{"velno.production.closed_orders"};

BoardOrder board_order(const ClosedOrder& kept) {
  return {.id = kept.id,
          .number = kept.number,
          .status = kept.status,
          .version = kept.version,
          .employee_id = kept.employee_id,
          .employee_name = kept.employee_name,
          .due_date = kept.due_date,
          .created_at = kept.created_at,
          .customer = {},
          .vehicle = {},
          .plate = {},
          .tasks = {}};
}

// Appends every delivered and cancelled order (without identity members) to `orders`.
std::expected<void, DbError> append_closed_orders(sqlite3* db, std::vector<BoardOrder>& orders) {
  auto* kept = TRY(db::kept_with_connection(db, kKeptClosedOrders));
  const bool writing = db::in_write_transaction(db);
  auto rowids = TRY(Statement::prepare(db, "SELECT rowid FROM service_orders WHERE status IN ('delivered','cancelled')"));
  auto row = TRY(Statement::prepare(db, std::string(kOrderColumns) + " FROM service_orders o WHERE o.rowid=?1"));
  while (TRY(rowids.step())) {
    const std::int64_t rowid = rowids.integer(0);
    if (const auto found = kept->find(rowid); found != kept->end()) {
      orders.push_back(board_order(found->second));
      continue;
    }
    row.reset();
    row.bind(1, rowid);
    if (!TRY(row.step())) continue;
    auto order = order_from_row(row);
    if (!writing) {
      kept->emplace(rowid, ClosedOrder{.id = order.id, .status = order.status, .employee_name = order.employee_name,
                                       .due_date = order.due_date, .created_at = order.created_at,
                                       .employee_id = order.employee_id, .number = order.number,
                                       .version = order.version});
    }
    orders.push_back(std::move(order));
  }
  return {};
}

IdentityValue identity_value(const Statement& row, int column) {
  switch (sqlite3_column_type(row.handle(), column)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return row.integer(column);
    case SQLITE_FLOAT: return *row.real(column);
    default: return row.text(column);
  }
}

void read_identity_columns(const Statement& row, int first, BoardOrder& order) {
  order.customer = identity_value(row, first);
  order.vehicle = identity_value(row, first + 1);
  order.plate = identity_value(row, first + 2);
  order.identity_read = true;
}

// Appends the task rows of `statement` to their orders; a task of an order not read is skipped.
std::expected<void, DbError> append_tasks(Statement& statement, BoardRows& rows) {
  while (TRY(statement.step())) {
    const auto order = rows.order_by_id.find(statement.text_view(1));
    if (order == rows.order_by_id.end()) continue;
    rows.orders[order->second].tasks.push_back(static_cast<std::uint32_t>(rows.tasks.size()));
    rows.tasks.push_back({.id = statement.text(0),
                          .order = order->second,
                          .description = statement.text(2),
                          .specialty = statement.text(3),
                          .employee_id = statement.optional_text(4),
                          .employee_name = statement.text(5),
                          .priority = statement.text(6),
                          .status = statement.text(7),
                          .due_date = statement.text(8),
                          .notes = statement.text(9),
                          .stage_code = statement.optional_text(10),
                          .block_reason = statement.optional_text(11),
                          .block_notes = statement.optional_text(12),
                          .blocked_material_id = statement.optional_text(13)});
  }
  return {};
}

void sort_tasks_by_id(BoardRows& rows, BoardOrder& order) {
  std::ranges::sort(order.tasks, [&](std::uint32_t a, std::uint32_t b) { return rows.tasks[a].id < rows.tasks[b].id; });
}

std::string tasks_sql(OrderScope orders, TaskScope tasks) {
  std::string sql(kTaskColumns);
  if (tasks == TaskScope::open_only) {
    sql += kTaskTables;
    sql += " JOIN service_orders o ON o.id=t.order_id WHERE ";
    sql += kMayHaveOpenTasks;
    sql += " AND t.status NOT IN ('completed','delivered','cancelled')";
    return sql;
  }
  if (orders == OrderScope::all) {
    sql += kTaskTables;
    if (tasks == TaskScope::of_orders_uncancelled) sql += " WHERE t.status<>'cancelled'";
    return sql;
  }
  sql += "FROM service_orders o JOIN service_order_tasks t ON t.order_id=o.id "
         "LEFT JOIN service_order_task_production p ON p.task_id=t.id WHERE ";
  sql += kNotDeliveredOrCancelled;
  if (tasks == TaskScope::of_orders_uncancelled) sql += " AND t.status<>'cancelled'";
  return sql;
}

}  // namespace

std::expected<BoardRows, DbError> read_board_rows(sqlite3* db, OrderScope scope, bool with_identity, TaskScope tasks) {
  std::string orders_sql(kOrderColumns);
  if (with_identity) (orders_sql += ',') += kIdentityColumns;
  orders_sql += " FROM service_orders o";
  // Without identities the closed orders come from those kept with the connection.
  const bool closed_kept = scope == OrderScope::all && !with_identity;
  if (scope == OrderScope::not_delivered_or_cancelled || closed_kept) (orders_sql += " WHERE ") += kNotDeliveredOrCancelled;

  BoardRows rows;
  auto orders = TRY(Statement::prepare(db, orders_sql));
  while (TRY(orders.step())) {
    auto order = order_from_row(orders);
    if (with_identity) read_identity_columns(orders, 8, order);
    rows.orders.push_back(std::move(order));
  }
  if (closed_kept) TRY(append_closed_orders(db, rows.orders));
  rows.order_by_id.reserve(rows.orders.size());
  for (std::uint32_t i = 0; i < rows.orders.size(); ++i) rows.order_by_id.emplace(rows.orders[i].id, i);

  auto task_rows = TRY(Statement::prepare(db, tasks_sql(scope, tasks)));
  TRY(append_tasks(task_rows, rows));
  for (auto& order : rows.orders) {
    order.all_tasks_read = tasks == TaskScope::of_orders;
    sort_tasks_by_id(rows, order);
  }
  return rows;
}

std::expected<void, DbError> read_all_tasks(sqlite3* db, BoardRows& rows, std::span<const std::uint32_t> orders) {
  auto statement = TRY(Statement::prepare(db, std::string(kTaskColumns) + std::string(kTaskTables) + " WHERE t.order_id=?1"));
  for (const auto index : orders) {
    auto& order = rows.orders[index];
    if (order.all_tasks_read) continue;
    order.tasks.clear();
    statement.reset();
    statement.bind(1, order.id);
    TRY(append_tasks(statement, rows));
    order.all_tasks_read = true;
    sort_tasks_by_id(rows, order);
  }
  return {};
}

std::expected<void, DbError> read_identities(sqlite3* db, BoardRows& rows, std::span<const std::uint32_t> orders) {
  auto statement = TRY(Statement::prepare(
      db, "SELECT " + std::string(kIdentityColumns) + " FROM service_orders o WHERE o.id=?1"));
  for (const auto index : orders) {
    auto& order = rows.orders[index];
    if (order.identity_read) continue;
    statement.reset();
    statement.bind(1, order.id);
    if (TRY(statement.step())) read_identity_columns(statement, 0, order);
  }
  return {};
}

}  // namespace velno::production
