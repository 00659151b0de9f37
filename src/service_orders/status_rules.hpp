// The status vocabulary of service orders and tasks, which status may follow which (the same
// tables as the schema's triggers), and the small field checks the actions share.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "db/db_error.hpp"

namespace velno::service_orders {

inline constexpr std::string_view kInvalidDate = "Data inválida.";

// `completed`, `delivered` and `cancelled` close an order.
bool is_closed_order_status(std::string_view status);

// The order transition table; a move to the same status is not in it.
bool order_transition_allowed(std::string_view from, std::string_view to);

// The task transition table; keeping the same status is allowed.
bool task_transition_allowed(std::string_view from, std::string_view to);

// An empty text, or a civil date ("Data inválida." otherwise).
std::expected<void, std::string> check_optional_date(std::string_view text);

// How a column's CHECK measures its text: `length(x)` or `length(trim(x))` (SQLite's trim,
// which removes spaces only).
enum class Column { untrimmed, space_trimmed };

// check_text_length's rule, then the column's own measure with the same bounds, so that a text
// the column would refuse (a note of 4000 characters and a line break, a description ending in
// a tab) is refused with the field's sentence rather than the database's. Validates only.
std::expected<void, std::string> check_column_text(std::string_view text, std::size_t minimum,
                                                   std::size_t maximum, Column column);

// Sets an in-progress task to `paused` (the production block's pause). Answers the rows
// changed; a failure leaves the task as it was.
std::expected<int, db::DbError> pause_task(sqlite3* db, std::string_view task_id);

}  // namespace velno::service_orders
