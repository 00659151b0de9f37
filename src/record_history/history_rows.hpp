// Runs the history page statement and maps its rows to JSON objects keyed by column name.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/db_error.hpp"

namespace velno::record_history {

// Binds (?1 id, ?2 kind, ?3 limit, ?4 offset) to `sql` and answers its rows as an array of
// objects: NULL as null, integers as integers, reals as numbers (non-finite ones as null),
// texts as strings with ill-formed UTF-8 replaced by U+FFFD; a BLOB fails the read. Any
// failure discards the rows gathered so far and answers the error.
std::expected<nlohmann::json, db::DbError> history_rows_json(sqlite3* db, std::string_view sql, std::string_view id,
                                                             std::string_view kind, std::int64_t limit,
                                                             std::int64_t offset);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace velno::record_history
