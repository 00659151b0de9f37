// Typed readers of the integer columns the estimate readers map, beside db/rows.hpp's text
// readers: a value of another storage class is a database failure, never a guess.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>

#include "db/db_error.hpp"

namespace velno::estimates {

std::expected<std::int64_t, db::DbError> column_integer(sqlite3_stmt* statement, int index);
std::expected<std::optional<std::int64_t>, db::DbError> column_optional_integer(sqlite3_stmt* statement, int index);

}  // namespace velno::estimates
