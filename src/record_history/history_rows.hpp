// Maps the current row of a statement to a JSON object keyed by its result column names.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/db_error.hpp"

namespace velno::record_history {

// The row the statement stands on: NULL as null, integers as integers, reals as numbers
// (non-finite ones as null), texts as strings with ill-formed UTF-8 replaced by U+FFFD; a text
// holding JSON stays a string. A BLOB fails the read. Of two columns with one name, the later
// one's value is kept.
std::expected<nlohmann::json, db::DbError> row_object(sqlite3_stmt* statement);

// `text` with every ill-formed UTF-8 byte replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace velno::record_history
