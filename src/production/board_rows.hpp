// The rows the production board is built from: orders and tasks read with only the columns the
// board needs, and only the rows the filters can reach (see board_query.cpp for which).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "db/db_error.hpp"
#include "db/statement.hpp"

namespace velno::production {

// A member read from the order's identity snapshot: null, an integer, a number or a text.
using IdentityValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct BoardOrder {
  std::string id;
  std::int64_t number = 0;
  std::string status;
  std::int64_t version = 0;
  std::optional<std::string> employee_id;
  std::string employee_name;
  std::string due_date;
  std::string created_at;
  bool identity_read = false;
  IdentityValue customer, vehicle, plate;  // $.customer.name, $.vehicle.model, $.vehicle.plate
  std::vector<std::uint32_t> tasks;        // its tasks read, in task id order
  bool all_tasks_read = false;             // `tasks` holds every task of the order
};

struct BoardTask {
  std::string id;
  std::uint32_t order = 0;  // index into the orders read
  std::string description;
  std::string specialty;
  std::optional<std::string> employee_id;
  std::string employee_name;
  std::string priority;
  std::string status;
  std::string due_date;
  std::string notes;
  std::optional<std::string> stage_code;
  std::optional<std::string> block_reason;
  std::optional<std::string> block_notes;
  std::optional<std::string> blocked_material_id;
};

// Which orders to read: all, or those a board without terminal cards can show (every status but
// delivered and cancelled).
enum class OrderScope { all, not_delivered_or_cancelled };

// Which tasks to read with them.
enum class TaskScope {
  of_orders,             // every task of the orders read
  of_orders_uncancelled, // the same without cancelled tasks
  open_only,             // the open tasks of orders that can still have one (for the urgency)
};

struct BoardRows {
  std::vector<BoardOrder> orders;
  std::vector<BoardTask> tasks;
  std::unordered_map<std::string_view, std::uint32_t> order_by_id;
};

// Reads the orders of `scope` (with their identity members when `with_identity`) and the tasks
// of `tasks`. Reads only; the engine's failure as its error.
std::expected<BoardRows, db::DbError> read_board_rows(sqlite3* db, OrderScope scope, bool with_identity,
                                                      TaskScope tasks);

// Reads every task of each of the given orders that has not all of its tasks read yet.
std::expected<void, db::DbError> read_all_tasks(sqlite3* db, BoardRows& rows, std::span<const std::uint32_t> orders);

// Reads the identity members of each of the given orders that has none read yet.
std::expected<void, db::DbError> read_identities(sqlite3* db, BoardRows& rows, std::span<const std::uint32_t> orders);

}  // namespace velno::production
