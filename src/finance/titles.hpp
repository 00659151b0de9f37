// The title actions of `change_finance`: create a receivable or payable title (manual, or from
// an approved estimate revision or a purchase receipt), edit, cancel, and note it.
#pragma once

#include <expected>
#include <string>

#include "db/change_command.hpp"
#include "finance/records.hpp"

namespace velno::finance {

// Each runs inside the change command's transaction: decodes its payload, checks, writes, and
// sets the event detail's `before` and `after` where the action has them. A sentence leaves
// the rollback to the command.
std::expected<void, std::string> create_title(const FinanceCommand& command, db::ChangeContext& context);
std::expected<void, std::string> edit_title(const FinanceCommand& command, db::ChangeContext& context);
std::expected<void, std::string> cancel_title(const FinanceCommand& command, db::ChangeContext& context);
// Writes nothing but the event, whose payload keeps the note; cancelled titles take notes too.
std::expected<void, std::string> note_title(const FinanceCommand& command, db::ChangeContext& context);

// The next title number: the highest ever given plus one (cancelled titles keep theirs).
std::expected<std::int64_t, std::string> next_title_number(sqlite3* db);

}  // namespace velno::finance
