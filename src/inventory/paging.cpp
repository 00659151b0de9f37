// Paged lists of the inventory reads (see paging.hpp).
#include "inventory/paging.hpp"

#include "common/expected.hpp"
#include "inventory/json_rows.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {
namespace {

// An INTEGER key is written as a JSON number. Any other type is written as a JSON string of its
// text, and NULL becomes the empty string.
void add_key(PageKeys& page, sqlite3_stmt* row) {
  if (page.keys.size() > 1) page.keys += ',';
  if (sqlite3_column_type(row, 0) == SQLITE_INTEGER) {
    json::append_json_integer(page.keys, sqlite3_column_int64(row, 0));
  } else {
    json::append_json_string_replacing(page.keys, column_text_view(row, 0));
  }
}

// Appends every row `statement` yields to an open JSON array; `first` tells whether the array
// is still empty.
std::expected<void, db::DbError> append_each_row(std::string& out, db::Statement& statement,
                                                 const JsonRowWriter& writer, bool& first) {
  // `first` is passed by reference, so rows from more than one statement could share one array.
  while (TRY(statement.step())) {
    if (!first) out += ',';
    first = false;
    TRY(writer.append(out));
  }
  return {};
}

// The page's keys from `page_sql` (the filter when given, then the page size and the offset) of
// a list of `total` rows.
std::expected<PageKeys, db::DbError> pick_filtered_page(sqlite3* db, std::int64_t total, std::string_view page_sql,
                                                        std::optional<std::string_view> filter, const Page& page) {
  PageKeys picked;
  picked.total = total;
  auto keys = TRY(db::Statement::prepare(db, page_sql));
  // The parameter numbers shift with the filter. With a filter it is ?1, the limit is ?2 and the
  // offset is ?3; without one, the limit is ?1 and the offset is ?2.
  int next = 1;
  if (filter) keys.bind(next++, *filter);
  keys.bind(next++, page.limit);
  keys.bind(next, page.offset);
  while (TRY(keys.step())) add_key(picked, keys.handle());
  picked.keys += ']';
  return picked;
}

}  // namespace

std::expected<PageKeys, db::DbError> count_and_pick(sqlite3* db, std::string_view sql,
                                                    std::initializer_list<db::SqlValue> values, const Page& page) {
  PageKeys picked;
  auto statement = TRY(db::Statement::prepare(db, sql, values));
  while (TRY(statement.step())) {
    // Every row is stepped through to count the total, but only rows whose index falls in [offset,
    // offset+limit) are kept. With offset 20 and limit 10, rows 20 to 29 give keys, and the total
    // counts them all.
    if (picked.total >= page.offset && picked.total < page.offset + page.limit) add_key(picked, statement.handle());
    ++picked.total;
  }
  picked.keys += ']';
  return picked;
}

std::expected<PageKeys, db::DbError> count_then_pick(sqlite3* db, std::string_view count_sql, std::string_view page_sql,
                                                     std::optional<std::string_view> filter, const Page& page) {
  auto count = TRY(db::Statement::prepare(db, count_sql));
  if (filter) count.bind(1, *filter);
  // The step's result is not checked; the count query is expected to give one row.
  TRY(count.step());
  return pick_filtered_page(db, count.integer(0), page_sql, filter, page);
}

std::expected<PageKeys, db::DbError> pick_page(sqlite3* db, std::int64_t total, std::string_view page_sql,
                                               const Page& page) {
  return pick_filtered_page(db, total, page_sql, std::nullopt, page);
}

std::expected<void, db::DbError> append_rows(std::string& out, sqlite3* db, std::string_view sql,
                                             std::optional<std::string_view> keys) {
  // The keys are bound as ?1 only when they are given.
  auto statement = TRY(keys ? db::Statement::prepare(db, sql, {*keys}) : db::Statement::prepare(db, sql));
  const JsonRowWriter writer(statement.handle());
  out += '[';
  bool first = true;
  TRY(append_each_row(out, statement, writer, first));
  out += ']';
  return {};
}

std::string sql_text(std::initializer_list<std::string_view> parts) {
  std::string text;
  // The parts are joined with nothing in between, so each part must bring its own spacing.
  for (const auto part : parts) text += part;
  return text;
}

}  // namespace velno::inventory
