// `change_finance`: the single writing command of finance.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "finance/records.hpp"

namespace velno::finance {

// Applies one account, title, payment, transfer or order-charge action in one BEGIN IMMEDIATE
// transaction with one `finance_events` row, through the shared change-command frame:
// identifiers, the 30000-byte cap, repetition by `request_id` (the same command answers the
// first `changed_id` with nothing applied), the active employee, then the action. Answers
// {"changed_id": …}; any refusal answers its sentence and leaves nothing written.
std::expected<nlohmann::json, std::string> change_finance(const FinanceCommand& command, sqlite3* db);

}  // namespace velno::finance
