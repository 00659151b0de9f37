// `change_finance` (see change_finance.hpp): finance's rules for the shared change-command frame
// and its table of actions.
#include "finance/change_finance.hpp"

#include "db/change_command.hpp"
#include "finance/accounts.hpp"
#include "finance/ledger.hpp"
#include "finance/order_charge.hpp"
#include "finance/payments.hpp"
#include "finance/titles.hpp"
#include "finance/transfers.hpp"
#include "registers/employees.hpp"

namespace velno::finance {
namespace {

// Maps each action name of a command to its handler; a name missing from the table is answered
// with the rules' `unknown_action` sentence.
const db::ChangeAction<FinanceCommand> kActions[] = {
    {"account_save", save_account},  {"account_archive", archive_account}, {"account_adjust", adjust_account},
    {"title_create", create_title},  {"title_edit", edit_title},           {"title_cancel", cancel_title},
    {"title_note", note_title},      {"order_charge", charge_order},       {"payment", pay_title},
    {"payment_reverse", reverse_payment}, {"transfer", make_transfer},     {"transfer_reverse", reverse_transfer},
};

// The employee must exist and be active; the sentence states that choosing one is not
// authentication.
std::expected<std::string, std::string> acting_employee(sqlite3* db, std::string_view employee_id) {
  return registers::require_active_employee(db, employee_id,
                                            "Selecione funcionário ativo. A seleção não constitui autenticação.");
}

// Every event's detail starts with the payload as sent; the actions add `before` and `after`.
std::expected<void, std::string> start_detail(const FinanceCommand& command, db::ChangeContext& context) {
  // Set before the action runs, so every event's detail carries the payload as sent.
  context.detail["payload"] = command.payload;
  return {};
}

std::expected<nlohmann::json, std::string> changed_id(const FinanceCommand&, db::ChangeContext& context) {
  // Every successful action answers only the id of the record it changed.
  return nlohmann::json{{"changed_id", context.target_id}};
}

const db::ChangeRules<FinanceCommand>& rules() {
  // Built once, on the first call, and shared by every `change_finance` call.
  static const db::ChangeRules<FinanceCommand> rules{
      .area = db::ChangeArea::finance,
      .events = db::EventTable::finance,
      .check = [](const FinanceCommand& command) { return db::check_envelope_ids(command); },
      .acting_employee = acting_employee,
      .prepare = start_detail,
      .actions = kActions,
      .unknown_action = "Operação financeira desconhecida.",
      .map_error = finance_constraint_message,
      .answer = changed_id,
  };
  return rules;
}

}  // namespace

std::expected<nlohmann::json, std::string> change_finance(const FinanceCommand& command, sqlite3* db) {
  // The shared frame runs the checks, the acting employee, the action and the event inside one
  // transaction.
  return db::run_change_command(db, command, rules());
}

}  // namespace velno::finance
