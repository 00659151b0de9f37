// What the kept sums' SQL functions share (see sum_functions.hpp).
#include "reports/sum_functions.hpp"

namespace velno::reports {

std::optional<std::string_view> prepared_id_argument(sqlite3_context* context, sqlite3_value** arguments,
                                                     std::int64_t prepared_changes) {
  // Any row the connection changed since preparation moves the total-change counter, so the
  // function errors. The initial -1 never matches.
  if (prepared_changes != sqlite3_total_changes64(sqlite3_context_db_handle(context))) {
    sqlite3_result_error(context, "kept sums were not prepared for this statement", -1);
    return std::nullopt;
  }
  // A non-text argument answers 0 and returns no id, so the caller returns at once.
  if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
    sqlite3_result_int64(context, 0);
    return std::nullopt;
  }
  return std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(arguments[0])),
                          static_cast<std::size_t>(sqlite3_value_bytes(arguments[0])));
}

}  // namespace velno::reports
