// The transfer actions of `change_finance`: move an amount from one account to another, and
// undo a whole transfer by a reversing one.
#pragma once

#include <expected>
#include <string>

#include "db/change_command.hpp"
#include "finance/records.hpp"

namespace velno::finance {

// Each runs inside the change command's transaction: decodes its payload, checks, writes the
// transfer with its two entries, and sets the event detail's `before` and `after`. A sentence
// leaves the rollback to the command, so a transfer never stays without both entries.
std::expected<void, std::string> make_transfer(const FinanceCommand& command, db::ChangeContext& context);
std::expected<void, std::string> reverse_transfer(const FinanceCommand& command, db::ChangeContext& context);

}  // namespace velno::finance
