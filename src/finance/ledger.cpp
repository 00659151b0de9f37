// Finance ledger operations (see ledger.hpp).
#include "finance/ledger.hpp"

#include <array>
#include <utility>

#include "common/civil_date.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "json/json_fields.hpp"

namespace velno::finance {
namespace {

constexpr auto kFutureEntryDate =
    "Lançamento realizado não pode ter data futura. Registre uma previsão em título a pagar/receber.";
constexpr auto kSameAccounts = "Selecione contas diferentes.";

// Each kind reads one row bound to ?1. An account adds a balance summed from signed_cents, a title
// adds its order link and a paid amount summed from amount_cents, an entry adds its title's
// direction, and a transfer adds whether another transfer reverses it. COALESCE turns a record
// with no entries into 0 rather than NULL.
std::string_view record_sql(RecordKind kind) {
  switch (kind) {
    case RecordKind::account:
      return "SELECT a.*,COALESCE((SELECT sum(signed_cents) FROM finance_entries WHERE account_id=a.id),0) AS "
             "balance_cents FROM finance_accounts a WHERE a.id=?1";
    case RecordKind::title:
      return "SELECT t.*,l.order_id,l.commercial_snapshot,COALESCE((SELECT sum(amount_cents) FROM finance_entries "
             "WHERE title_id=t.id),0) AS paid_cents FROM finance_titles t LEFT JOIN finance_order_links l ON "
             "l.title_id=t.id WHERE t.id=?1";
    case RecordKind::entry:
      return "SELECT e.*,t.direction FROM finance_entries e LEFT JOIN finance_titles t ON t.id=e.title_id WHERE e.id=?1";
    case RecordKind::transfer:
      return "SELECT t.*,EXISTS(SELECT 1 FROM finance_transfers WHERE reverses_id=t.id) AS reversed FROM "
             "finance_transfers t WHERE t.id=?1";
  }
  // Reached only with a RecordKind value outside the four enumerators handled above.
  return {};
}

// The first row of a one-row read by id, or "Registro financeiro não encontrado.".
std::expected<nlohmann::json, std::string> found_record(sqlite3* db, std::string_view sql, std::string_view id) {
  auto rows = TRY(db::query_rows_json(db, sql, id));
  // An id that matches no row answers the not-found sentence instead of an empty object; only the
  // first row is returned.
  if (rows.empty()) return std::unexpected(kRecordNotFound);
  return std::move(rows[0]);
}

// The schema's finance codes (and SQLite's unique failures) in the order they are looked for.
struct Fragment {
  std::string_view text;
  std::string_view sentence;
};
// The order matters because the first fragment found in the message wins. For example, a failure
// whose text holds both "payment_exceeds" and "UNIQUE" answers the payment sentence. "UNIQUE"
// comes last, so any schema code takes precedence over it.
constexpr std::array<Fragment, 7> kFragments{{
    {"commercial_authorization_required",
     "Valor divergente da autorização comercial. Use o valor aprovado; adicionais exigem nova aprovação."},
    {"order_link_incompatible", "Vínculo financeiro da OS incompatível ou já existente. Consulte a cobrança atual."},
    {"reversal_date", "O estorno não pode anteceder a data do lançamento original."},
    {"account_balance", "Conta sem saldo suficiente, arquivada ou com limite excedido."},
    {"payment_exceeds", "Liquidação excede o saldo do título ou o título está cancelado."},
    {"reversal_exceeds", "Estorno excede o valor ainda não estornado."},
    {"UNIQUE", "Já existe um registro com esta referência. Atualize a consulta."},
}};

}  // namespace

std::expected<nlohmann::json, std::string> load_finance_record(sqlite3* db, RecordKind kind, std::string_view id) {
  auto record = TRY(found_record(db, record_sql(kind), id));
  // Only the account carries a 128-bit sum that needs converting; the title's paid_cents is left
  // as the query produced it.
  if (kind == RecordKind::account) db::i128_fields_to_json(record, {"balance_cents"});
  return record;
}

// Rereads the stored row but takes the balance from the caller instead of summing the entries
// again. The caller must pass the balance as it stands after its own writes.
std::expected<nlohmann::json, std::string> reload_account(sqlite3* db, std::string_view id, db::Int128 balance) {
  auto record = TRY(found_record(db, "SELECT * FROM finance_accounts WHERE id=?1", id));
  record["balance_cents"] = db::i128_to_json(balance);
  return record;
}

db::Int128 account_balance(const nlohmann::json& account) {
  // Balances stay within ±9,000,000,000,000 cents, so the member is always a JSON integer.
  return json::json_i64_field(account, "balance_cents");
}

std::expected<void, std::string> parse_finance_date(std::string_view text) {
  if (!parse_civil_date(text)) return std::unexpected(kInvalidFinanceDate);
  return {};
}

// The parse runs first, so a malformed text answers the invalid-date sentence and never reaches
// the text comparison with local_today().
std::expected<void, std::string> require_entry_date_not_future(std::string_view text) {
  TRY(parse_finance_date(text));
  if (text > local_today()) return std::unexpected(kFutureEntryDate);
  return {};
}

std::expected<void, std::string> require_positive_amount(std::int64_t cents) {
  // Both bounds are inclusive, so zero, negatives and anything above kMaxCents are refused.
  if (cents < 1 || cents > kMaxCents) return std::unexpected(kAmountOutOfRange);
  return {};
}

std::expected<void, std::string> require_finance_version(const nlohmann::json& record,
                                                         std::optional<std::int64_t> expected) {
  const auto version = record.find("version");
  // Optimistic check: no expected version, a missing or non-integer version member, or any
  // mismatch all answer kStaleRecord. For example, a record at version 3 checked against expected
  // 2 is stale.
  if (!expected || version == record.end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != *expected) {
    return std::unexpected(kStaleRecord);
  }
  return {};
}

std::expected<void, std::string> require_active_account(const nlohmann::json& account) {
  const auto archived = account.find("archived_at");
  // A row without an archived_at member counts as active; only a present, non-null value refuses.
  if (archived != account.end() && !archived->is_null()) return std::unexpected(kArchivedAccount);
  return {};
}

std::expected<void, std::string> post_finance_entry(sqlite3* db, std::string_view id, const NewEntry& entry) {
  // Every statement's failure passes through finance_constraint_message, so schema guard codes
  // reach the caller as sentences.
  TRY(map_error(db::execute(db,
                            "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,"
                            "entry_date,notes,reverses_id,transfer_id,event_id) "
                            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
                            {id, entry.account_id, entry.title_id, entry.kind, entry.signed_cents, entry.amount_cents,
                             entry.entry_date, entry.notes, entry.reverses_id, entry.transfer_id, entry.event_id}),
                finance_constraint_message));
  // Bumping the account's version, and the title's when one is set, means a later command that
  // read the earlier version is refused by require_finance_version.
  TRY(map_error(db::execute(db, "UPDATE finance_accounts SET version=version+1 WHERE id=?1", {entry.account_id}),
                finance_constraint_message));
  if (entry.title_id) {
    TRY(map_error(db::execute(db, "UPDATE finance_titles SET version=version+1 WHERE id=?1", {*entry.title_id}),
                  finance_constraint_message));
  }
  return {};
}

std::expected<void, std::string> post_transfer(sqlite3* db, std::string_view id, std::string_view from,
                                               std::string_view to, std::int64_t amount,
                                               std::string_view entry_date, std::string_view notes,
                                               std::string_view event_id, const nlohmann::json* reversed) {
  // Refused before any row is written, so a rejected transfer leaves nothing to undo.
  if (from == to) return std::unexpected(kSameAccounts);
  TRY(require_positive_amount(amount));
  // Both entry ids are drawn before any insert because the transfer row names them before the
  // entries exist.
  const std::string debit_id = new_record_id();
  const std::string credit_id = new_record_id();
  std::optional<std::string> reverses_id, reversed_debit, reversed_credit;
  // In a reversal the ids are crossed: the new debit entry reverses the old credit entry, and the
  // new credit entry reverses the old debit entry.
  if (reversed) {
    reverses_id = json::json_str_field(*reversed, "id");
    reversed_debit = json::json_str_field(*reversed, "debit_entry_id");
    reversed_credit = json::json_str_field(*reversed, "credit_entry_id");
  }
  // The transfer row comes first: the entries' guard looks it up. Its references to the two
  // entries and to the event are checked at commit.
  TRY(map_error(db::execute(db,
                            "INSERT INTO finance_transfers(id,from_account_id,to_account_id,amount_cents,"
                            "debit_entry_id,credit_entry_id,reverses_id,event_id) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
                            {id, from, to, amount, debit_id, credit_id, reverses_id, event_id}),
                finance_constraint_message));
  // Both legs share one kind, one date, one note, one transfer id and one event. Their signed
  // amounts are -amount on `from` and +amount on `to`, so the pair sums to zero.
  const std::string_view kind = reversed ? "transfer_reversal" : "transfer";
  TRY(post_finance_entry(db, debit_id,
                         {.account_id = from, .kind = kind, .signed_cents = -amount, .entry_date = entry_date,
                          .notes = notes, .reverses_id = reversed_credit, .transfer_id = id, .event_id = event_id}));
  TRY(post_finance_entry(db, credit_id,
                         {.account_id = to, .kind = kind, .signed_cents = amount, .entry_date = entry_date,
                          .notes = notes, .reverses_id = reversed_debit, .transfer_id = id, .event_id = event_id}));
  return {};
}

// Falls back to db_error_message's wording when no fragment matches.
std::string finance_constraint_message(db::DbError error) {
  for (const auto& fragment : kFragments) {
    if (error.message.find(fragment.text) != std::string::npos) return std::string(fragment.sentence);
  }
  return db::db_error_message(std::move(error));
}

}  // namespace velno::finance
