// Paged lists of the inventory reads: choosing a page's keys (and counting the list) with the
// cheapest query that yields the list's rows in the list's order, then reading only the page's
// rows with their joins.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/statement.hpp"

namespace velno::inventory {

struct Page {
  std::int64_t offset;
  std::int64_t limit;
};

// One page of a list and the number of rows the list holds.
struct PageKeys {
  std::int64_t total = 0;
  std::string keys = "[";  // the page's keys (rowids or ids) as a JSON array, in list order
};

// Runs `sql`, whose rows are the list's keys in list order, counting them all and keeping those
// of the page. Reads only; an engine failure is its DbError.
std::expected<PageKeys, db::DbError> count_and_pick(sqlite3* db, std::string_view sql,
                                                    std::initializer_list<db::SqlValue> values, const Page& page);

// The list's size from `count_sql` (?1 the filter when given) and the page's keys from
// `page_sql` (the filter when given, then the page size and the offset).
std::expected<PageKeys, db::DbError> count_then_pick(sqlite3* db, std::string_view count_sql, std::string_view page_sql,
                                                     std::optional<std::string_view> filter, const Page& page);

// The page's keys from `page_sql` (the page size, then the offset) of a list of `total` rows.
std::expected<PageKeys, db::DbError> pick_page(sqlite3* db, std::int64_t total, std::string_view page_sql,
                                               const Page& page);

// Appends the rows of `sql` (?1 the JSON array of keys, when given) as a JSON array of objects
// with sorted members (JsonRowWriter).
std::expected<void, db::DbError> append_rows(std::string& out, sqlite3* db, std::string_view sql,
                                             std::optional<std::string_view> keys = std::nullopt);

// Concatenates SQL pieces.
std::string sql_text(std::initializer_list<std::string_view> parts);

}  // namespace velno::inventory
