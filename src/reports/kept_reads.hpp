// Whole-database reads of the reports kept with the connection between changes: the filter
// options a report page offers.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velno::reports {

// The rows of the fixed statement `sql` (a literal: it also names the kept rows) inside the
// caller's transaction. These reads cover ten years of tasks, appointments, estimate items and
// titles, far too many rows to read on every page visit: their rows are kept
// with the connection and answered again while nothing changed in the tables the statement
// reads (db::tables_generation: another connection's commit, or this one's write to one of
// them); such a change reads them again. Rows read inside a writing transaction are answered,
// not kept, as that transaction may still roll back. Reads only; db_error_message's sentence on
// a failure, the kept rows left as they were.
std::expected<nlohmann::json, std::string> kept_rows(sqlite3* db, std::string_view sql);

// {employees, accounts, categories, specialties} for `kind`, through kept_rows.
std::expected<nlohmann::json, std::string> report_options(sqlite3* db, std::string_view kind);

}  // namespace velno::reports
