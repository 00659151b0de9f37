// One customer or vehicle in the record form the workspace answers, for the areas that copy
// them into identity snapshots without reading the whole register.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string_view>

#include "db/db_error.hpp"
#include "registers/answer.hpp"

namespace velno::registers {

// The `Customer` {id, name, document, phone, email, address, notes, created_at, updated_at,
// archived_at} whose id is exactly `id`, or none. Reads only; an engine failure is its DbError.
std::expected<std::optional<Json>, db::DbError> read_customer(sqlite3* db, std::string_view id);

// The `Vehicle` {id, customer_id, plate, brand, model, year, color, notes, created_at,
// updated_at, archived_at} whose id is exactly `id`, or none. Reads only.
std::expected<std::optional<Json>, db::DbError> read_vehicle(sqlite3* db, std::string_view id);

}  // namespace velno::registers
