// The filter options a report page offers (employees, accounts, categories, specialties), kept
// with the connection between changes.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velno::reports {

// {employees, accounts, categories, specialties} for `kind`, inside the caller's transaction.
// The specialties are every code in use across the tasks, appointments and estimate items of ten
// years, far too many rows to read on every page: the lists are kept with the connection and
// answered again while nothing changed on any connection (its change counter and data_version);
// any change reads them again. Lists read inside a writing transaction are answered, not kept,
// as that transaction may still roll back. Reads only; db_error_message's sentence on a failure,
// the kept lists left as they were.
std::expected<nlohmann::json, std::string> report_options(sqlite3* db, std::string_view kind);

}  // namespace velno::reports
