// The customer and vehicle rows of the registers: their columns, written once, and the JSON
// object each row is for the page (the workspace's lists, the single records other areas copy
// into their identity snapshots), with the existence count of a save.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/db_error.hpp"
#include "registers/answer.hpp"

namespace velno::registers {

// A register table: its columns in the order the page's records list their keys (each key is
// its column's name), the one optional integer column (-1: none) and the other column that may
// be NULL (archived_at). Every other column holds text.
struct RegisterShape {
  std::string_view table;
  std::span<const std::string_view> columns;
  int integer_column;
  int optional_column;
};

extern const RegisterShape kCustomerShape;  // id, name, document, phone, email, address, notes, created_at, updated_at, archived_at
extern const RegisterShape kVehicleShape;   // id, customer_id, plate, brand, model, year, color, notes, created_at, updated_at, archived_at

// "SELECT <columns> FROM <table>" followed by `tail` (for example " WHERE id=?1").
std::string register_select_sql(const RegisterShape& shape, std::string_view tail = {});

// Appends the current row of a statement selecting the shape's columns as one JSON object,
// keys in column order, texts with ill-formed UTF-8 written as U+FFFD. A column that does not
// hold its kind (a text column NULL or not text, the year beyond 32 bits: a file changed
// behind the program's back) answers a column error; `out` is then partly written.
std::expected<void, db::DbError> append_register_row(std::string& out, sqlite3_stmt* row, const RegisterShape& shape);

// The customer or vehicle whose id is exactly `id`, as the workspace answers it, or none.
// Reads only; an engine failure or a column error is its DbError.
std::expected<std::optional<Json>, db::DbError> read_customer(sqlite3* db, std::string_view id);
std::expected<std::optional<Json>, db::DbError> read_vehicle(sqlite3* db, std::string_view id);

// Runs a caller-prepared "SELECT count(*) FROM <table> WHERE id=?1" with `id` and answers its
// integer; the statement is reset afterwards so it can be run again.
std::expected<std::int64_t, db::DbError> count_rows_by_id(sqlite3_stmt* statement, std::string_view id);

}  // namespace velno::registers
