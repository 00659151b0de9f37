// `load_operations_dashboard`: the overview's figures in one read: current portfolio counts,
// money positions, the period's values and conversion cohort, settlements by day and orders by
// status.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "reports/records.hpp"

namespace velno::reports {

inline constexpr auto kDashboardSpanTooLong = "Use período de até 366 dias.";

// Answers {from, until, today, generated_at, portfolio, money, conversion, daily,
// order_statuses}, or the first failure's sentence: the period rule's, "Use período de até 366
// dias.", a report request's, "Total financeiro inválido." or db_error_message's. Everything is
// read in one read transaction, rolled back on failure; nothing is written.
std::expected<nlohmann::json, std::string> load_operations_dashboard(const DashboardRead& input, sqlite3* db);

// Builds one of the sums or counts the dashboard keeps with the connection (or finds it current),
// inside the caller's read transaction; db_error_message's sentence on a failure.
using KeptPreparation = std::expected<void, std::string> (*)(sqlite3* db);

// Every kept sum and count the dashboard reads, one preparation each: building them ahead can
// stop between any two, and the dashboard then answers from them.
std::span<const KeptPreparation> dashboard_kept_preparations();

}  // namespace velno::reports
