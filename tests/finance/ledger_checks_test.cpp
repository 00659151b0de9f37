// The finance checks without a command: the sentences of the schema's codes in their order,
// amounts, dates, versions, the texts measured as stored, integer members of stored rows.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "common/local_time.hpp"
#include "finance/ledger.hpp"
#include "finance/stored_text.hpp"
#include "json/json_fields.hpp"

namespace velno::finance {
namespace {

// Collapses a check's result into one string, "ok" on success or the error text, so each
// expectation is a single string comparison.
std::string outcome(const std::expected<void, std::string>& result) { return result ? "ok" : result.error(); }

// Every message is reported as a SQLite trigger constraint failure. The sentence is chosen by
// fragments looked for in a fixed order. For example, "payment_exceeds account_balance" yields the
// balance sentence because account_balance is looked for before payment_exceeds.
TEST(FinanceChecks, ConstraintFragmentsAreLookedForInTheirOrder) {
  // Only the message text varies between cases; the primary and extended codes and the SQLite flag
  // stay the same.
  const auto sentence = [](std::string message) {
    return finance_constraint_message(db::DbError{.primary = SQLITE_CONSTRAINT,
                                                  .extended = SQLITE_CONSTRAINT_TRIGGER,
                                                  .message = std::move(message),
                                                  .is_sqlite = true});
  };
  const struct {
    const char* message;
    const char* sentence;
  } cases[] = {
      {"finance_commercial_authorization_required",
       "Valor divergente da autorização comercial. Use o valor aprovado; adicionais exigem nova aprovação."},
      {"finance_order_link_incompatible_or_duplicate",
       "Vínculo financeiro da OS incompatível ou já existente. Consulte a cobrança atual."},
      {"finance_reversal_date", "O estorno não pode anteceder a data do lançamento original."},
      {"finance_account_balance_or_archived", "Conta sem saldo suficiente, arquivada ou com limite excedido."},
      {"finance_payment_exceeds_title_or_direction", "Liquidação excede o saldo do título ou o título está cancelado."},
      {"finance_reversal_exceeds_original", "Estorno excede o valor ainda não estornado."},
      {"UNIQUE constraint failed: finance_accounts.name",
       "Já existe um registro com esta referência. Atualize a consulta."},
      // Two fragments: the earlier in the order decides, whatever the text's order.
      {"UNIQUE reversal_exceeds", "Estorno excede o valor ainda não estornado."},
      {"payment_exceeds account_balance", "Conta sem saldo suficiente, arquivada ou com limite excedido."},
      {"reversal_exceeds reversal_date order_link_incompatible",
       "Vínculo financeiro da OS incompatível ou já existente. Consulte a cobrança atual."},
      {"account_balance commercial_authorization_required",
       "Valor divergente da autorização comercial. Use o valor aprovado; adicionais exigem nova aprovação."},
      // Codes of their own without a fragment, and the case of "UNIQUE", go to the general sentence.
      {"finance_transfer_invalid_pair", db::kGeneralDbFailure},
      {"finance_title_frozen_or_settled", db::kGeneralDbFailure},
      {"finance_payment_details_invalid", db::kGeneralDbFailure},
      {"unique constraint failed", db::kGeneralDbFailure},
  };
  // Streaming the message into the failure names the case that broke.
  for (const auto& c : cases) EXPECT_EQ(sentence(c.message), c.sentence) << c.message;
}

// The accepted range is 1 to 9'000'000'000'000 inclusive. Zero, negatives and one past the ceiling
// all get the same range error.
TEST(FinanceChecks, AmountsDatesVersionsAndAccounts) {
  EXPECT_EQ(outcome(require_positive_amount(0)), kAmountOutOfRange);
  EXPECT_EQ(outcome(require_positive_amount(-1)), kAmountOutOfRange);
  EXPECT_EQ(outcome(require_positive_amount(1)), "ok");
  EXPECT_EQ(outcome(require_positive_amount(9'000'000'000'000)), "ok");
  EXPECT_EQ(outcome(require_positive_amount(9'000'000'000'001)), kAmountOutOfRange);
  // Today passes. A date must be a real calendar day written with two-digit fields, so 2026-02-30
  // and 2026-3-01 are both invalid.
  EXPECT_EQ(outcome(require_entry_date_not_future(local_today())), "ok");
  EXPECT_EQ(outcome(require_entry_date_not_future("2026-02-30")), kInvalidFinanceDate);
  EXPECT_EQ(outcome(require_entry_date_not_future("2026-3-01")), kInvalidFinanceDate);
  // Parsing on its own has no future check, so a far date in 2099 is accepted.
  EXPECT_EQ(outcome(parse_finance_date("2099-12-31")), "ok");
  // Tomorrow is built from the current second plus one day and read in the local zone. The refusal
  // is therefore checked against the local calendar, not against UTC.
  const auto tomorrow = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::days{1};
  EXPECT_EQ(outcome(require_entry_date_not_future(format_civil_date(local_civil_date(tomorrow)))),
            "Lançamento realizado não pode ter data futura. Registre uma previsão em título a pagar/receber.");
  // The version must be an integer member equal to the expected one. A missing expected version, a
  // different number or the string "3" all count as stale.
  const nlohmann::json record{{"version", 3}, {"archived_at", nullptr}};
  EXPECT_EQ(outcome(require_finance_version(record, 3)), "ok");
  EXPECT_EQ(outcome(require_finance_version(record, std::nullopt)), kStaleRecord);
  EXPECT_EQ(outcome(require_finance_version(record, 4)), kStaleRecord);
  EXPECT_EQ(outcome(require_finance_version(nlohmann::json{{"version", "3"}}, 3)), kStaleRecord);
  // An account is active when archived_at is null or absent; any timestamp there archives it.
  EXPECT_EQ(outcome(require_active_account(record)), "ok");
  EXPECT_EQ(outcome(require_active_account(nlohmann::json::object())), "ok");
  EXPECT_EQ(outcome(require_active_account(nlohmann::json{{"archived_at", "2026-01-01T00:00:00.000Z"}})),
            kArchivedAccount);
}

// Lengths are counted in characters. Under whole, " abc" is 4 and over the limit of 3. Under
// trimmed, "  abc  " counts as 3. The tab, newline and NUL cases are refused with the same range
// sentence.
TEST(FinanceChecks, StoredTextsAreMeasuredAsTheirColumnsMeasureThem) {
  const auto check = [](std::string text, std::size_t min, std::size_t max, ColumnLength measure) {
    return outcome(require_stored_length(text, min, max, measure));
  };
  EXPECT_EQ(check("  abc  ", 3, 3, ColumnLength::trimmed), "ok");
  EXPECT_EQ(check("abc\n", 3, 3, ColumnLength::trimmed), "Informe entre 3 e 3 caracteres.");
  EXPECT_EQ(check("\tabc", 3, 3, ColumnLength::trimmed), "Informe entre 3 e 3 caracteres.");
  EXPECT_EQ(check(" abc", 3, 3, ColumnLength::whole), "Informe entre 3 e 3 caracteres.");
  EXPECT_EQ(check("ção", 3, 3, ColumnLength::whole), "ok");  // characters, not bytes
  EXPECT_EQ(check("\t", 1, 5, ColumnLength::trimmed), "Informe entre 1 e 5 caracteres.");
  EXPECT_EQ(check(std::string("ab\0c", 4), 0, 9, ColumnLength::whole), "Informe entre 0 e 9 caracteres.");
}

// A member yields a number or a string of digits with at most one sign. Anything else gives 0: a
// decimal, a value past the int64 maximum, null, a double sign, a leading space, a missing member
// or a non-object.
TEST(FinanceChecks, IntegerMembersOfStoredRows) {
  const auto row = nlohmann::json::parse(
      R"({"a":5,"b":"-12","c":"+7","d":"1.5","e":9223372036854775808,"f":null,"g":"+-1","h":" 3","i":"9223372036854775807"})");
  EXPECT_EQ(json::json_i64_field(row, "a"), 5);
  EXPECT_EQ(json::json_i64_field(row, "b"), -12);
  EXPECT_EQ(json::json_i64_field(row, "c"), 7);
  EXPECT_EQ(json::json_i64_field(row, "d"), 0);
  EXPECT_EQ(json::json_i64_field(row, "e"), 0);
  EXPECT_EQ(json::json_i64_field(row, "f"), 0);
  EXPECT_EQ(json::json_i64_field(row, "g"), 0);
  EXPECT_EQ(json::json_i64_field(row, "h"), 0);
  EXPECT_EQ(json::json_i64_field(row, "i"), 9223372036854775807);
  EXPECT_EQ(json::json_i64_field(row, "missing"), 0);
  EXPECT_EQ(json::json_i64_field(nlohmann::json::array(), "a"), 0);
}

}  // namespace
}  // namespace velno::finance
