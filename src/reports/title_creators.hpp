// Who created each finance title, the employee of its first "title_create" or "order_charge"
// event, kept with the connection and answered to the report statements by the SQL functions
// velno_title_creator_id(id) and velno_title_creator_name(id) (null for a title without one).
//
// The event log has no index by the record it names, so finding one title's creator reads the
// whole log: it is read once per connection, then only the events appended since
// (db/growing_tables.hpp).
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

namespace velno::reports {

// Makes the two functions exist on the connection and, when `read` is set, answer the creators
// the caller's transaction sees (the kept ones brought up to date; what only a writing
// transaction sees is answered, not kept). A statement that calls them without that preparation
// since the connection last wrote fails rather than answering stale names. Reads only;
// db_error_message's sentence on a failure, the kept creators left as they were.
std::expected<void, std::string> prepare_title_creators(sqlite3* db, bool read);

}  // namespace velno::reports
