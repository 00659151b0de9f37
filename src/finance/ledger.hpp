// The finance ledger operations the actions share: finance records read as JSON, the checks of
// amounts, dates, versions and archived accounts, posting an entry or a transfer with their
// version increments, and the sentences of the schema's finance codes. None of them opens or
// ends a transaction: they run inside the change command's, which rolls back on any sentence.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/db_error.hpp"
#include "db/sql_functions.hpp"

namespace velno::finance {

// Amounts, balances and prices are bounded by the schema to this many cents.
inline constexpr std::int64_t kMaxCents = 9'000'000'000'000;

inline constexpr auto kRecordNotFound = "Registro financeiro não encontrado.";
inline constexpr auto kStaleRecord = "Registro financeiro alterado. Atualize antes de confirmar.";
inline constexpr auto kArchivedAccount = "Conta arquivada. Restaure antes de lançar.";
inline constexpr auto kAmountOutOfRange = "Valor deve ser positivo e estar dentro do limite permitido.";
inline constexpr auto kInvalidFinanceDate = "Data financeira inválida.";

enum class RecordKind { account, title, entry, transfer };

// One finance record as a JSON object keyed by column name: an account with `balance_cents`
// (the sum of its entries), a title with its order link's `order_id` and `commercial_snapshot`
// (null without one) and `paid_cents`, an entry with its title's `direction`, a transfer with
// `reversed` (1 when another transfer reverses it). "Registro financeiro não encontrado." when
// no row has the id; a read failure answers db_error_message's sentence. Reads only.
std::expected<nlohmann::json, std::string> load_finance_record(sqlite3* db, RecordKind kind, std::string_view id);

// The account record after this command's own entries, whose balance the caller knows (the
// balance read before plus what it posted): the same object load_finance_record answers inside
// the transaction, without summing the account's whole ledger again. Reads only.
std::expected<nlohmann::json, std::string> reload_account(sqlite3* db, std::string_view id, db::Int128 balance);

// An account record's balance.
db::Int128 account_balance(const nlohmann::json& account);

// A due date: a civil date ("Data financeira inválida."); past and future dates pass.
std::expected<void, std::string> parse_finance_date(std::string_view text);

// The date of an entry: a civil date not later than today's local date ("Data financeira
// inválida.", or the sentence that sends a future date to a title).
std::expected<void, std::string> require_entry_date_not_future(std::string_view text);

// 1 to 9,000,000,000,000 cents ("Valor deve ser positivo e estar dentro do limite permitido.").
std::expected<void, std::string> require_positive_amount(std::int64_t cents);

// The record's `version` equals the expected one, which must be given ("Registro financeiro
// alterado. Atualize antes de confirmar.").
std::expected<void, std::string> require_finance_version(const nlohmann::json& record,
                                                         std::optional<std::int64_t> expected);

// An account that is not archived ("Conta arquivada. Restaure antes de lançar.").
std::expected<void, std::string> require_active_account(const nlohmann::json& account);

// One entry to post; the texts must outlive the call.
struct NewEntry {
  std::string_view account_id;
  std::optional<std::string_view> title_id{};
  std::string_view kind;
  std::int64_t signed_cents = 0;
  std::optional<std::int64_t> amount_cents{};
  std::string_view entry_date;
  std::string_view notes;
  std::optional<std::string_view> reverses_id{};
  std::optional<std::string_view> transfer_id{};
  std::string_view event_id;
};

// Inserts the entry under `id` and raises the version of its account, and of its title when it
// has one, by 1. The schema's guards run on the insert; the first failure answers
// finance_constraint_message's sentence and leaves the rest to the caller's rollback.
std::expected<void, std::string> post_finance_entry(sqlite3* db, std::string_view id, const NewEntry& entry);

// Writes a transfer of `amount` from account `from` to account `to` under `id` with its debit
// and then its credit entry (both accounts' versions +1). For a reversal, `reversed` is the
// record of the transfer undone: the new row names it and its entries name the entries they
// undo. "Selecione contas diferentes." for one account twice, the amount sentence outside 1 to
// 9,000,000,000,000, database failures as finance_constraint_message words them.
std::expected<void, std::string> post_transfer(sqlite3* db, std::string_view id, std::string_view from,
                                               std::string_view to, std::int64_t amount,
                                               std::string_view entry_date, std::string_view notes,
                                               std::string_view event_id, const nlohmann::json* reversed);

// The sentence of a database failure of a finance write: the first of the schema's finance
// fragments found in the error's text decides, in a fixed order; any other failure becomes
// db_error_message's sentence.
std::string finance_constraint_message(db::DbError error);

}  // namespace velno::finance
