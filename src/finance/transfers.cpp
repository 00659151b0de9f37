// Transfers and transfer reversals (see transfers.hpp).
#include "finance/transfers.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "finance/ledger.hpp"
#include "finance/stored_text.hpp"
#include "json/json_fields.hpp"

namespace velno::finance {
namespace {

// The date and notes of a transfer or of its reversal.
std::expected<void, std::string> check_date_and_notes(std::string_view entry_date, std::string_view notes) {
  TRY(require_entry_date_not_future(entry_date));
  return require_stored_length(notes, 3, 2000, ColumnLength::trimmed);
}

// Both accounts at their expected versions, then both active, the source first.
std::expected<void, std::string> check_accounts(const nlohmann::json& source, std::optional<std::int64_t> source_version,
                                                const nlohmann::json& destination,
                                                std::optional<std::int64_t> destination_version) {
  TRY(require_finance_version(source, source_version));
  TRY(require_finance_version(destination, destination_version));
  TRY(require_active_account(source));
  return require_active_account(destination);
}

}  // namespace

// The account the command targets is the source and the payload names the destination; the checks
// run in order (amount, date and notes, destination id, both loads, versions and status), and
// nothing is written until every check passes.
std::expected<void, std::string> make_transfer(const FinanceCommand& command, db::ChangeContext& context) {
  const auto transfer = TRY(decode_payload<Transfer>(command.payload));
  TRY(require_positive_amount(transfer.amount_cents));
  TRY(check_date_and_notes(transfer.entry_date, transfer.notes));
  // A malformed destination id is refused here, before any read of the accounts.
  TRY(parse_record_id(transfer.to_account_id));
  auto from = TRY(load_finance_record(context.db, RecordKind::account, context.target_id));
  auto to = TRY(load_finance_record(context.db, RecordKind::account, transfer.to_account_id));
  // The command's expected_version guards the source; the payload's to_expected_version guards the
  // destination.
  TRY(check_accounts(from, command.expected_version, to, transfer.to_expected_version));
  const std::string transfer_id = new_record_id();
  // The null last argument marks a plain transfer that reverses nothing.
  TRY(post_transfer(context.db, transfer_id, context.target_id, transfer.to_account_id, transfer.amount_cents,
                    transfer.entry_date, transfer.notes, context.event_id, nullptr));
  context.detail["after"] = TRY(load_finance_record(context.db, RecordKind::transfer, transfer_id));
  // `before` holds both accounts as loaded before posting, under the keys from and to.
  context.detail["before"] = nlohmann::json{{"from", std::move(from)}, {"to", std::move(to)}};
  return {};
}

// The command's target is the transfer being reversed.
std::expected<void, std::string> reverse_transfer(const FinanceCommand& command, db::ChangeContext& context) {
  const auto reversal = TRY(decode_payload<TransferReverse>(command.payload));
  TRY(check_date_and_notes(reversal.entry_date, reversal.notes));
  auto reversed = TRY(load_finance_record(context.db, RecordKind::transfer, context.target_id));
  // Refuses a transfer that is itself a reversal (reverses_id set) or is already reversed
  // (reversed nonzero), so a transfer can be reversed at most once and a reversal never.
  if (!reversed["reverses_id"].is_null() || json::json_i64_field(reversed, "reversed") != 0) {
    return std::unexpected("Transferência já estornada ou reversão não estornável.");
  }
  const std::string debit_id = json::json_str_field(reversed, "debit_entry_id");
  // The original debit entry's date is the earliest date the reversal may take; the two dates are
  // compared as text.
  auto debit = TRY(db::Statement::prepare(context.db, "SELECT entry_date FROM finance_entries WHERE id=?1", {debit_id}));
  // The transfer's entries exist: both were written, and checked, in its own command.
  if (TRY(debit.step()) && reversal.entry_date < debit.text_view(0)) {
    return std::unexpected("O estorno não pode anteceder a data da transferência original.");
  }
  // The reversal takes the money back out of the transfer's destination into its source.
  const std::string from_id = json::json_str_field(reversed, "to_account_id");
  const std::string to_id = json::json_str_field(reversed, "from_account_id");
  // Example: an original transfer of 500 cents from A to B is reversed as 500 cents from B to A.
  const auto from = TRY(load_finance_record(context.db, RecordKind::account, from_id));
  const auto to = TRY(load_finance_record(context.db, RecordKind::account, to_id));
  // The payload's from_expected_version guards the original destination, now the source, and
  // to_expected_version guards the original source.
  TRY(check_accounts(from, reversal.from_expected_version, to, reversal.to_expected_version));
  const std::string transfer_id = new_record_id();
  // The amount comes from the reversed transfer, not the payload, so a reversal always undoes the
  // whole amount.
  TRY(post_transfer(context.db, transfer_id, from_id, to_id, json::json_i64_field(reversed, "amount_cents"),
                    reversal.entry_date, reversal.notes, context.event_id, &reversed));
  context.detail["after"] = TRY(load_finance_record(context.db, RecordKind::transfer, transfer_id));
  // `before` is the original transfer as it was read before this reversal was posted.
  context.detail["before"] = std::move(reversed);
  return {};
}

}  // namespace velno::finance
