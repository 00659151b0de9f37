// The account actions of `change_finance`: create or update a cash or bank account (with an
// optional opening balance at creation), archive or restore it, and post a signed adjustment.
#pragma once

#include <expected>
#include <string>

#include "db/change_command.hpp"
#include "finance/records.hpp"

namespace velno::finance {

// Each runs inside the change command's transaction: decodes its payload, checks, writes, and
// sets the event detail's `before` (not for a creation) and `after`. A sentence leaves the
// rollback to the command.
std::expected<void, std::string> save_account(const FinanceCommand& command, db::ChangeContext& context);
std::expected<void, std::string> archive_account(const FinanceCommand& command, db::ChangeContext& context);
std::expected<void, std::string> adjust_account(const FinanceCommand& command, db::ChangeContext& context);

}  // namespace velno::finance
