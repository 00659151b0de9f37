// The report engine: one page of a report's rows with the count and exact sums of every row the
// filters select, the kind's presentation data and the echoed request.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "reports/records.hpp"

namespace velno::reports {

inline constexpr auto kSummaryUnavailable = "Resumo de relatório indisponível.";
inline constexpr auto kInvalidCount = "Contagem inválida.";

// Prepares the sums and names kept with the connection that `kind`'s row source reads through
// SQL functions (entry_sums.hpp, title_creators.hpp, stock_balances.hpp, first_issues.hpp,
// latest_approvals.hpp); the titles' creators are read only when `title_creators` is set (their
// functions then answer; otherwise they fail).
// Call it before running a statement over the row source. Reads only; db_error_message's
// sentence on a failure.
std::expected<void, std::string> prepare_kept_sources(sqlite3* db, std::string_view kind, bool title_creators);

// The answer object of `request` (title, basis, columns, rows, total, summary, money_label,
// unit_totals, undated_approved, conversion, filters, employee_label, supports_*, statuses,
// generated_at), or the first failure's sentence: the catalogue's, the request checks', the
// database's (db_error_message), "Resumo de relatório indisponível.", "Contagem inválida.",
// "Coorte indisponível.", "Base inválida.". Only reads, inside the caller's transaction;
// `today` is the caller's local civil date.
//
// Callers that read only the counts and sums (the dashboard, the CSV export's count) pass
// `Reading::totals`: the page and the unit totals are then not read and answer empty arrays.
enum class Reading { everything, totals };
std::expected<nlohmann::json, std::string> report_summary(sqlite3* db, const ReportRead& request, std::string_view today,
                                                          Reading reading = Reading::everything);

}  // namespace velno::reports
