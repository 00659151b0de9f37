// `load_report` (one page with the filter options) and `load_report_pdf_snapshot` (every row,
// for the report PDF), both read in one read transaction.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "reports/records.hpp"

namespace velno::reports {

inline constexpr std::size_t kSnapshotPageRows = 200;
inline constexpr std::int64_t kSnapshotMaxRows = 1000;
inline constexpr std::size_t kSnapshotMaxBytes = 8'388'608;

// The engine's answer for `request` plus `options` (employees, accounts, categories,
// specialties), or the first failure's sentence (the engine's or db_error_message's). Nothing
// is written; the read transaction is rolled back on failure.
std::expected<nlohmann::json, std::string> load_report(const ReportRead& request, sqlite3* db);

// The engine's answer for `request` from offset 0 with every row read 200 at a time and
// `filters` showing offset 0; refuses more than 1,000 rows ("PDF limitado a 1.000 registros.
// …") or more than 8 MiB of JSON ("PDF excede 8 MB de dados. …") rather than cutting it short.
// The kind and filters are checked before the transaction opens. Nothing is written.
std::expected<nlohmann::json, std::string> load_report_pdf_snapshot(const ReportRead& request, sqlite3* db);

}  // namespace velno::reports
