// The payment actions of `change_finance`: settle all or part of a title through an account,
// and reverse all or part of a payment; each entry with its payment details.
#pragma once

#include <expected>
#include <string>

#include "db/change_command.hpp"
#include "finance/records.hpp"

namespace velno::finance {

// Each runs inside the change command's transaction: decodes its payload, checks, posts the
// entry and its details, and sets the event detail's `before` and `after`. A sentence leaves
// the rollback to the command, so an entry never stays without its details.
std::expected<void, std::string> pay_title(const FinanceCommand& command, db::ChangeContext& context);
std::expected<void, std::string> reverse_payment(const FinanceCommand& command, db::ChangeContext& context);

}  // namespace velno::finance
