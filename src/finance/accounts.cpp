// Accounts and adjustments (see accounts.hpp).
#include "finance/accounts.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "finance/ledger.hpp"
#include "finance/stored_text.hpp"

namespace velno::finance {
namespace {

// Entry notes: the column counts the text trimmed of spaces only.
std::expected<void, std::string> check_entry_notes(std::string_view notes) {
  // Entry notes must hold between 3 and 2000 characters once trimmed.
  return require_stored_length(notes, 3, 2000, ColumnLength::trimmed);
}

}  // namespace

std::expected<void, std::string> save_account(const FinanceCommand& command, db::ChangeContext& context) {
  const auto account = TRY(decode_payload<Account>(command.payload));
  // The name must hold between 1 and 120 characters.
  TRY(check_text_length(account.name, 1, 120));
  // The opening balance may be negative, down to -kMaxCents.
  if ((account.kind != "cash" && account.kind != "bank") || account.opening_cents < -kMaxCents ||
      account.opening_cents > kMaxCents) {
    return std::unexpected("Conta ou saldo inicial inválido.");
  }
  // Account notes may be empty here; a nonzero opening balance applies the stricter entry-notes
  // rule below.
  TRY(check_text_length(account.notes, 0, 2000));
  const std::string_view name = trim_unicode_whitespace(account.name);
  const std::int64_t allow_negative = account.allow_negative ? 1 : 0;
  // The id comes from the change context, for a creation as well as an update.
  const std::string& id = context.target_id;

  // A command without an entity id creates the account.
  if (!command.entity_id) {
    TRY(map_error(db::execute(context.db, "INSERT INTO finance_accounts(id,name,kind,allow_negative) VALUES(?1,?2,?3,?4)",
                              {id, name, account.kind, allow_negative}),
                  finance_constraint_message));
    // A zero opening balance writes no ledger entry; a nonzero one is posted after the insert, so
    // the account it points at already exists.
    if (account.opening_cents != 0) {
      TRY(require_entry_date_not_future(account.entry_date));
      TRY(check_entry_notes(account.notes));
      TRY(post_finance_entry(context.db, new_record_id(),
                             {.account_id = id, .kind = "opening", .signed_cents = account.opening_cents,
                              .entry_date = account.entry_date, .notes = account.notes,
                              .event_id = context.event_id}));
    }
    // Passes the balance the account should now hold: the opening amount.
    context.detail["after"] = TRY(reload_account(context.db, id, account.opening_cents));
    return {};
  }

  // The opening balance can only be set at creation; later changes go through adjust_account.
  if (account.opening_cents != 0) {
    return std::unexpected("Saldo inicial não pode ser alterado; registre ajuste rastreável.");
  }
  // The version is checked before the active check, and an archived account cannot be edited.
  auto before = TRY(load_finance_record(context.db, RecordKind::account, id));
  TRY(require_finance_version(before, command.expected_version));
  TRY(require_active_account(before));
  TRY(map_error(db::execute(context.db,
                            "UPDATE finance_accounts SET name=?2,kind=?3,allow_negative=?4,version=version+1 WHERE id=?1",
                            {id, name, account.kind, allow_negative}),
                finance_constraint_message));
  // The update touches no entries, so the balance is the one before.
  context.detail["after"] = TRY(reload_account(context.db, id, account_balance(before)));
  // `before` is moved only after its balance has been read for `after`.
  context.detail["before"] = std::move(before);
  return {};
}

std::expected<void, std::string> archive_account(const FinanceCommand& command, db::ChangeContext& context) {
  const auto archive = TRY(decode_payload<Archive>(command.payload));
  const std::string& id = context.target_id;
  auto before = TRY(load_finance_record(context.db, RecordKind::account, id));
  // An archived account passes: restoring it is this same action.
  TRY(require_finance_version(before, command.expected_version));
  // A CASE without ELSE yields NULL, so `archived = false` clears `archived_at` and restores the
  // account. The timestamp is UTC with milliseconds.
  TRY(map_error(db::execute(context.db,
                            "UPDATE finance_accounts SET archived_at=CASE WHEN ?2 THEN "
                            "strftime('%Y-%m-%dT%H:%M:%fZ','now') END,version=version+1 WHERE id=?1",
                            {id, archive.archived ? 1 : 0}),
                finance_constraint_message));
  context.detail["after"] = TRY(reload_account(context.db, id, account_balance(before)));
  context.detail["before"] = std::move(before);
  return {};
}

std::expected<void, std::string> adjust_account(const FinanceCommand& command, db::ChangeContext& context) {
  const auto adjustment = TRY(decode_payload<Adjustment>(command.payload));
  // A zero adjustment is refused as well as one beyond ±kMaxCents.
  if (adjustment.signed_cents == 0 || adjustment.signed_cents < -kMaxCents || adjustment.signed_cents > kMaxCents) {
    return std::unexpected("Ajuste financeiro inválido.");
  }
  TRY(require_entry_date_not_future(adjustment.entry_date));
  TRY(check_entry_notes(adjustment.notes));
  const std::string& id = context.target_id;
  auto before = TRY(load_finance_record(context.db, RecordKind::account, id));
  TRY(require_finance_version(before, command.expected_version));
  TRY(require_active_account(before));
  TRY(post_finance_entry(context.db, new_record_id(),
                         {.account_id = id, .kind = "adjustment", .signed_cents = adjustment.signed_cents,
                          .entry_date = adjustment.entry_date, .notes = adjustment.notes,
                          .event_id = context.event_id}));
  // The expected balance is the earlier one plus the signed adjustment, e.g. 10000 and -2500 give
  // 7500.
  context.detail["after"] = TRY(reload_account(context.db, id, account_balance(before) + adjustment.signed_cents));
  context.detail["before"] = std::move(before);
  return {};
}

}  // namespace velno::finance
