// Payments and payment reversals (see payments.hpp).
#include "finance/payments.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "finance/ledger.hpp"
#include "finance/payment_details.hpp"
#include "finance/stored_text.hpp"
#include "json/json_fields.hpp"

namespace velno::finance {
namespace {

// The amount, date and notes of a payment or of its reversal.
std::expected<void, std::string> check_posting(std::int64_t amount, std::string_view entry_date,
                                               std::string_view notes) {
  TRY(require_positive_amount(amount));
  TRY(require_entry_date_not_future(entry_date));
  // Notes must be 3 to 2000 long under `ColumnLength::trimmed`; all three checks run before any
  // record is read.
  return require_stored_length(notes, 3, 2000, ColumnLength::trimmed);
}

// The title and the account as they stand after this command's entry of `signed_cents`.
std::expected<nlohmann::json, std::string> title_and_account(sqlite3* db, std::string_view title_id,
                                                             const nlohmann::json& account_before,
                                                             std::int64_t signed_cents) {
  // Loaded again after posting, so `after` shows the title as the new entry left it.
  auto title = TRY(load_finance_record(db, RecordKind::title, title_id));
  // The account is reloaded with the balance it should now have: a balance of 10,000 with a
  // payable payment of 2,500 passes 7,500.
  auto account = TRY(reload_account(db, json::json_str_field(account_before, "id"),
                                    account_balance(account_before) + signed_cents));
  return nlohmann::json{{"title", std::move(title)}, {"account", std::move(account)}};
}

}  // namespace

std::expected<void, std::string> pay_title(const FinanceCommand& command, db::ChangeContext& context) {
  const auto payment = TRY(decode_payload<Payment>(command.payload));
  TRY(check_posting(payment.amount_cents, payment.entry_date, payment.notes));
  // The account id from the payload is checked before it is used to look up the account.
  TRY(parse_record_id(payment.account_id));
  auto title = TRY(load_finance_record(context.db, RecordKind::title, context.target_id));
  // Both versions are compared before anything is posted, so a title or account changed since the
  // caller read it refuses the command.
  TRY(require_finance_version(title, command.expected_version));
  auto account = TRY(load_finance_record(context.db, RecordKind::account, payment.account_id));
  TRY(require_finance_version(account, payment.account_expected_version));
  TRY(require_active_account(account));
  // Both are within 1..9,000,000,000,000 and paid never exceeds the amount: no overflow.
  if (json::json_i64_field(title, "amount_cents") - json::json_i64_field(title, "paid_cents") < payment.amount_cents) {
    return std::unexpected("Valor excede o saldo do título.");
  }
  // Any direction other than "receivable" is treated as money leaving the account, so the signed
  // amount is negative.
  const bool receivable = json::json_str_field(title, "direction") == "receivable";
  const std::int64_t signed_cents = receivable ? payment.amount_cents : -payment.amount_cents;
  // The id is made here so that the details row can be keyed to the entry just posted.
  const std::string entry_id = new_record_id();
  TRY(post_finance_entry(context.db, entry_id,
                         {.account_id = payment.account_id, .title_id = context.target_id, .kind = "payment",
                          .signed_cents = signed_cents, .amount_cents = payment.amount_cents,
                          .entry_date = payment.entry_date, .notes = payment.notes, .event_id = context.event_id}));
  // The details are written after the entry in the same transaction; a sentence here leaves the
  // rollback to the command, which removes the entry too.
  TRY(record_payment_details(context.db, entry_id, payment.payment_method, payment.occurred_at,
                             payment.payment_reference, payment.entry_date));
  // `after` is built before `title` and `account` are moved into `before`, because
  // `title_and_account` reads the account's id and balance.
  context.detail["after"] = TRY(title_and_account(context.db, context.target_id, account, signed_cents));
  context.detail["before"] = nlohmann::json{{"title", std::move(title)}, {"account", std::move(account)}};
  return {};
}

std::expected<void, std::string> reverse_payment(const FinanceCommand& command, db::ChangeContext& context) {
  const auto reversal = TRY(decode_payload<PaymentReverse>(command.payload));
  TRY(check_posting(reversal.amount_cents, reversal.entry_date, reversal.notes));
  // The target of a reversal is the payment entry, not the title.
  auto payment = TRY(load_finance_record(context.db, RecordKind::entry, context.target_id));
  if (json::json_str_field(payment, "kind") != "payment") {
    return std::unexpected("Selecione liquidação original para estornar.");
  }
  // The entry dates are compared as texts.
  if (reversal.entry_date < json::json_str_field(payment, "entry_date")) {
    return std::unexpected("O estorno não pode anteceder a data da liquidação original.");
  }
  // The account and title come from the payment being reversed, not from the payload; only their
  // expected versions come from the payload.
  const std::string account_id = json::json_str_field(payment, "account_id");
  const std::string title_id = json::json_str_field(payment, "title_id");
  const auto account = TRY(load_finance_record(context.db, RecordKind::account, account_id));
  TRY(require_finance_version(account, reversal.account_expected_version));
  TRY(require_active_account(account));
  const auto title = TRY(load_finance_record(context.db, RecordKind::title, title_id));
  TRY(require_finance_version(title, reversal.title_expected_version));
  const bool receivable = json::json_str_field(title, "direction") == "receivable";
  // The sign is the opposite of the payment's: reversing a receivable payment takes money out of
  // the account.
  const std::int64_t signed_cents = receivable ? -reversal.amount_cents : reversal.amount_cents;
  const std::string entry_id = new_record_id();
  // The entry's `amount_cents` is negative, and `reverses_id` links it to the payment, which
  // `check_after_reversed_payment` follows.
  TRY(post_finance_entry(context.db, entry_id,
                         {.account_id = account_id, .title_id = title_id, .kind = "payment_reversal",
                          .signed_cents = signed_cents, .amount_cents = -reversal.amount_cents,
                          .entry_date = reversal.entry_date, .notes = reversal.notes,
                          .reverses_id = context.target_id, .event_id = context.event_id}));
  TRY(record_payment_details(context.db, entry_id, reversal.payment_method, reversal.occurred_at,
                             reversal.payment_reference, reversal.entry_date));
  context.detail["after"] = TRY(title_and_account(context.db, title_id, account, signed_cents));
  // `before` here is the payment entry itself, not the title and the account.
  context.detail["before"] = std::move(payment);
  return {};
}

}  // namespace velno::finance
