// Payments and payment reversals through `change_finance`: amounts against what is left, signs by
// direction, versions, the details of how and when the money moved, and partial reversals.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "finance/finance_world.hpp"
#include "support/scoped_time_zone.hpp"

namespace velno::test {
namespace {

// Shared expected answer for instants that are well-formed but still refused: an offset that is
// not the zone's for that date, a "Z" instant, a fraction, a leap second, an entry_date on another
// day, a future instant or one before the accepted range.
constexpr auto kInstantRefused =
    "err:Data/hora efetiva inválida, futura ou incompatível com o dia/fuso deste computador.";

// Wraps FinanceWorld's `change` with payload builders for payments and reversals, plus readers for
// the newest payment entry and the newest event detail. Each builder reads the current versions
// when it is called, so its payload is stale only when a test overrides a version.
class FinancePayments : public FinanceWorld {
 protected:
  // A payment payload from the defaults, the members given replacing them (null removes one).
  nlohmann::json payment(std::string_view account, std::int64_t amount, const nlohmann::json& members = {}) {
    // The first 10 characters of this local timestamp become entry_date, so the default date and
    // instant agree; a payment whose entry_date is another day is refused.
    const auto now = local_now();
    // The account version is read here, when the payload is built, not when it is sent; a payload
    // built before another change to the account would carry an outdated version.
    nlohmann::json payload{{"account_id", account},
                           {"account_expected_version", version("finance_accounts", account)},
                           {"amount_cents", amount},
                           {"entry_date", now.substr(0, 10)},
                           {"notes", "Recebimento no balcão"},
                           {"payment_method", "pix"},
                           {"occurred_at", now}};
    // `members = {}` is a null json, not an object, so without overrides this block does nothing;
    // a null member erases the default, which is how a test sends a payload that lacks that
    // member.
    if (members.is_object()) {
      for (const auto& [key, value] : members.items()) {
        if (value.is_null()) payload.erase(key);
        else payload[key] = value;
      }
    }
    return payload;
  }
  // Only the title's expected version travels outside the payload, read fresh here; the account's
  // version comes from the payload itself.
  std::string pay_with(const std::string& title, const nlohmann::json& payload) {
    return change("payment", title, version("finance_titles", title), payload.dump());
  }
  // Looks up the entry's account and title to fill both expected versions; the entry itself is the
  // target and gets no expected version. Unlike `payment`, a null override is sent as JSON null
  // instead of being erased, so `{"payment_method", nullptr}` sends a null method.
  std::string reverse(const std::string& entry, std::int64_t amount, const nlohmann::json& members = {}) {
    const auto account = scalar("SELECT account_id FROM finance_entries WHERE id='" + entry + "'");
    const auto title = scalar("SELECT title_id FROM finance_entries WHERE id='" + entry + "'");
    const auto now = local_now();
    nlohmann::json payload{{"account_expected_version", version("finance_accounts", account)},
                           {"title_expected_version", version("finance_titles", title)},
                           {"amount_cents", amount},
                           {"entry_date", now.substr(0, 10)},
                           {"notes", "Estorno ao cliente"},
                           {"payment_method", "pix"},
                           {"occurred_at", now}};
    if (members.is_object()) {
      for (const auto& [key, value] : members.items()) payload[key] = value;
    }
    return change("payment_reverse", entry, std::nullopt, payload.dump());
  }
  // Reversals are stored with kind 'payment_reversal', so they never count as the newest payment;
  // rowid order gives the last inserted payment.
  std::string last_payment() {
    return scalar("SELECT id FROM finance_entries WHERE kind='payment' ORDER BY rowid DESC LIMIT 1");
  }
  // Events are ordered by sequence, so this is the detail written by the latest accepted change.
  nlohmann::json last_detail() {
    return nlohmann::json::parse(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  }
};

// A 10000 title paid 4000 and then 6000 reaches exactly its amount; each payment raises the title
// and account versions by one, so both go from 1 to 2 after the first.
TEST_F(FinancePayments, PaymentsSettleTheTitleUpToItsAmount) {
  const auto account = open_account("Banco", 0);
  const auto title = create_title("receivable", 10000);
  ASSERT_EQ(applied(pay(title, account, 4000)), title);
  EXPECT_EQ(balance(account), 4000);
  EXPECT_EQ(version("finance_titles", title), 2);
  EXPECT_EQ(version("finance_accounts", account), 2);
  // The event keeps both records before and after, as fresh reads give them.
  const auto detail = last_detail();
  EXPECT_EQ(detail["before"]["title"]["paid_cents"], 0);
  EXPECT_EQ(detail["before"]["account"]["balance_cents"], 0);
  EXPECT_EQ(detail["after"]["title"]["paid_cents"], 4000);
  EXPECT_EQ(detail["after"]["title"]["version"], 2);
  EXPECT_EQ(detail["after"]["account"]["balance_cents"], 4000);
  EXPECT_EQ(detail["after"]["account"]["version"], 2);
  EXPECT_EQ(detail["after"]["account"]["name"], "Banco");

  // After this second payment nothing is left (10000 - 4000 - 6000 = 0), and the title is at
  // version 3.
  ASSERT_EQ(applied(pay(title, account, 6000)), title);
  EXPECT_EQ(paid(title), 10000);
  // Snapshot taken after the last accepted change; every call below is refused and must leave it
  // untouched.
  const auto state = ledger_state();
  // One cent over a remainder of zero is refused by amount.
  EXPECT_EQ(pay(title, account, 1), "err:Valor excede o saldo do título.");
  // Title version 2 is one behind the current 3, so the change is refused as stale even though the
  // payload is valid.
  EXPECT_EQ(change("payment", title, 2, payment(account, 1).dump()),
            "err:Registro financeiro alterado. Atualize antes de confirmar.");
  // The account is at version 3 after two payments; sending 1 is stale.
  EXPECT_EQ(pay_with(title, payment(account, 1, {{"account_expected_version", 1}})),
            "err:Registro financeiro alterado. Atualize antes de confirmar.");
  // A malformed id is refused before any lookup, with a different answer from a well-formed id
  // that names nothing.
  EXPECT_EQ(pay_with(title, payment(account, 1, {{"account_id", "conta"}})), "err:Identificador inválido.");
  EXPECT_EQ(pay_with(title, payment(account, 1, {{"account_id", new_record_id()}})),
            "err:Registro financeiro não encontrado.");
  EXPECT_EQ(ledger_state(), state);
}

// A payable takes money out of the account: with 499 in the account, 500 is refused, and exactly
// 499 is accepted and leaves zero.
TEST_F(FinancePayments, PayablesLeaveTheAccountAndNeedItsBalance) {
  const auto account = open_account("Caixa", 499);
  const auto title = create_title("payable", 1000);
  EXPECT_EQ(pay(title, account, 500), "err:Conta sem saldo suficiente, arquivada ou com limite excedido.");
  EXPECT_EQ(paid(title), 0);
  ASSERT_EQ(applied(pay(title, account, 499)), title);
  EXPECT_EQ(balance(account), 0);
  // For a payable the signed amount is negative while amount_cents stays positive: 499 gives
  // "-499|499".
  EXPECT_EQ(scalar("SELECT signed_cents||'|'||amount_cents FROM finance_entries WHERE kind='payment'"), "-499|499");
  EXPECT_EQ(last_detail()["after"]["account"]["balance_cents"], 0);
  // An archived account takes nothing; a cancelled title neither.
  const auto other = create_title("receivable", 1000);
  // Archiving needs the account's current version, read just before the call.
  ASSERT_TRUE(applied(change("account_archive", account, version("finance_accounts", account), R"({"archived":true})")) ==
              account);
  // The archived state is reported before any check on the amount.
  EXPECT_EQ(pay(other, account, 100), "err:Conta arquivada. Restaure antes de lançar.");
  const auto bank = open_account("Banco", 0);
  // Version 1 is current because this title was never changed since creation.
  ASSERT_EQ(applied(change("title_cancel", other, 1, R"({"notes":"Desistiu"})")), other);
  // A cancelled title gets the same answer as an overpayment.
  EXPECT_EQ(pay(other, bank, 100), "err:Liquidação excede o saldo do título ou o título está cancelado.");
}

// Each row changes defaults on a valid 100-cent payment, and the expected answer shows which check
// runs first. The first row removes both method and instant and gets the method's message; the
// fourth sends an empty method without an instant and gets "invalid", not "missing".
TEST_F(FinancePayments, TheMethodIsJudgedFirstThenTheInstantThenTheReference) {
  const auto account = open_account("Banco", 0);
  const auto title = create_title("receivable", 10000);
  const auto state = ledger_state();
  const struct {
    nlohmann::json members;
    std::string expected;
  } refused[] = {
      {{{"payment_method", nullptr}, {"occurred_at", nullptr}}, "err:Informe a forma de pagamento."},
      {{{"payment_method", "PIX"}}, "err:Forma de pagamento inválida."},
      {{{"payment_method", " pix"}}, "err:Forma de pagamento inválida."},
      {{{"payment_method", ""}, {"occurred_at", nullptr}}, "err:Forma de pagamento inválida."},
      {{{"occurred_at", nullptr}}, "err:Informe a data/hora efetiva do pagamento."},
      {{{"occurred_at", ""}}, "err:Informe data/hora efetiva com fuso horário."},
      {{{"payment_reference", std::string(161, 'r')}}, "err:Informe entre 0 e 160 caracteres."},
      {{{"payment_reference", std::string("ab\0c", 4)}}, "err:Informe entre 0 e 160 caracteres."},
      {{{"notes", "ok"}}, "err:Informe entre 3 e 2000 caracteres."},
      {{{"amount_cents", 0}}, "err:Valor deve ser positivo e estar dentro do limite permitido."},
      {{{"entry_date", "2099-01-01"}},
       "err:Lançamento realizado não pode ter data futura. Registre uma previsão em título a pagar/receber."},
  };
  // Each failure is tagged with its row's members so the failing case can be identified.
  for (const auto& r : refused) EXPECT_EQ(pay_with(title, payment(account, 100, r.members)), r.expected) << r.members.dump();
  EXPECT_EQ(ledger_state(), state);  // never an entry without its details
  // A reference is stored trimmed; none is stored empty.
  ASSERT_EQ(applied(pay_with(title, payment(account, 100, {{"payment_reference", "  " + std::string(160, 'r') + "  "}}))),
            title);
  // No WHERE is needed: every earlier attempt in this test was refused, so this is the only
  // details row.
  EXPECT_EQ(scalar("SELECT reference FROM finance_payment_details"), std::string(160, 'r'));
  ASSERT_EQ(applied(pay_with(title, payment(account, 100, {{"payment_reference", nullptr}, {"payment_method", "cash"}}))),
            title);
  // quote() shows how the reference is stored; a bare NULL concatenated with the method would make
  // the whole result NULL.
  EXPECT_EQ(scalar("SELECT quote(reference)||method FROM finance_payment_details WHERE entry_id='" + last_payment() + "'"),
            "''cash");
}

TEST_F(FinancePayments, EffectiveInstantsUnderSaoPaulo) {
  // Fixes the local zone for the test, so the offsets expected below are those of that zone.
  ScopedTimeZone zone("America/Sao_Paulo");
  const auto account = open_account("Banco", 0);
  const auto title = create_title("receivable", 100000);
  // Truncated to whole seconds so `later` has no fraction; five seconds ahead it is still in the
  // future when the payment is checked, and it is refused as future rather than as malformed.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const auto later = format_local_rfc3339(now + std::chrono::seconds{5});
  const struct {
    std::string entry_date, occurred_at, expected;
  } cases[] = {
      {"2025-03-10", "2025-03-10T14:30:00", "err:Informe data/hora efetiva com fuso horário."},
      // Only the strict form reaches the table, whose guard reads it with SQLite's date functions.
      {"2025-03-10", "2025-03-10t14:30:00-03:00", "err:Informe data/hora efetiva com fuso horário."},
      {"2025-03-10", "2025-03-10 14:30:00-03:00", "err:Informe data/hora efetiva com fuso horário."},
      {"2025-03-10", "2025-03-10T14:30-03:00", "err:Informe data/hora efetiva com fuso horário."},
      {"2025-03-10", "2025-03-10T14:30:00-02:00", kInstantRefused},  // not the zone's offset in 2025
      {"2025-03-10", "2025-03-10T17:30:00Z", kInstantRefused},
      {"2025-03-10", "2025-03-10T14:30:00.5-03:00", kInstantRefused},
      {"2016-12-31", "2016-12-31T21:59:60-02:00", kInstantRefused},  // a leap second counts as a fraction
      {"2025-03-11", "2025-03-10T14:30:00-03:00", kInstantRefused},
      {later.substr(0, 10), later, kInstantRefused},
      {"1999-12-31", "1999-12-31T21:59:59-02:00", kInstantRefused},
      {"2000-01-01", "2000-01-01T00:00:00Z", kInstantRefused},
      // Accepted: a fraction of zeros only with the short "Z" stays within the column's 25 characters.
      {"2025-03-10", "2025-03-10T14:30:00-03:00", "ok"},
      {"2019-01-15", "2019-01-15T10:00:00-02:00", "ok"},  // summer time then
      {"1999-12-31", "1999-12-31T22:00:00-02:00", "ok"},  // 2000-01-01T00:00:00Z
  };
  // Every case pays 100 against a 100000 title, so the accepted cases never exhaust it.
  for (const auto& c : cases) {
    const auto answer = pay_with(title, payment(account, 100, {{"entry_date", c.entry_date}, {"occurred_at", c.occurred_at}}));
    // An accepted answer carries an id after "ok:", so it is reduced to "ok" for the comparison; a
    // failure is tagged with the instant.
    EXPECT_EQ(answer.starts_with("ok:") ? "ok" : answer, c.expected) << c.occurred_at;
  }
  // A zero fraction passes the rule; with a numeric offset the text outgrows the column (general sentence).
  EXPECT_EQ(pay_with(title, payment(account, 100, {{"entry_date", "2025-03-10"}, {"occurred_at", "2025-03-10T14:30:00.000-03:00"}})),
            std::string("err:") + db::kGeneralDbFailure);
  // Only the three accepted instants left detail rows; the refused cases and the overflowing one
  // stored nothing.
  EXPECT_EQ(scalar("SELECT group_concat(occurred_at,' ') FROM finance_payment_details"),
            "2025-03-10T14:30:00-03:00 2019-01-15T10:00:00-02:00 1999-12-31T22:00:00-02:00");
}

// Reversing 3000 of a 5000 payment lowers both paid and balance to 2000, and the title and account
// versions move from 2 to 3.
TEST_F(FinancePayments, ReversalsUndoPartsOfOnePaymentOnly) {
  const auto account = open_account("Banco", 0);
  const auto title = create_title("receivable", 5000);
  ASSERT_EQ(applied(pay(title, account, 5000)), title);
  const auto payment_id = last_payment();
  ASSERT_EQ(applied(reverse(payment_id, 3000)), payment_id);
  EXPECT_EQ(paid(title), 2000);
  EXPECT_EQ(balance(account), 2000);
  EXPECT_EQ(version("finance_titles", title), 3);
  EXPECT_EQ(version("finance_accounts", account), 3);
  const auto detail = last_detail();
  // Unlike a payment, the reversal's "before" is the original payment entry, carrying its
  // direction.
  EXPECT_EQ(detail["before"]["id"], payment_id);
  EXPECT_EQ(detail["before"]["direction"], "receivable");
  EXPECT_EQ(detail["after"]["title"]["paid_cents"], 2000);
  EXPECT_EQ(detail["after"]["account"]["balance_cents"], 2000);
  // For a receivable the reversal is negative in both columns, -3000|-3000, and points back to the
  // payment it reverses.
  EXPECT_EQ(scalar("SELECT signed_cents||'|'||amount_cents||'|'||reverses_id FROM finance_entries WHERE "
                   "kind='payment_reversal'"),
            "-3000|-3000|" + payment_id);
  // 3000 + 2000 reverses the whole 5000, so nothing remains to reverse.
  ASSERT_EQ(applied(reverse(payment_id, 2000)), payment_id);
  // The opening balance of this new account creates an entry, used below as an entry that is not a
  // payment.
  const auto opening = open_account("Caixa", 100);
  const auto state = ledger_state();
  // One cent over the unreversed remainder of zero.
  EXPECT_EQ(reverse(payment_id, 1), "err:Estorno excede o valor ainda não estornado.");
  // A reversal is final, and only payments are reversed.
  const auto reversal = scalar("SELECT id FROM finance_entries WHERE kind='payment_reversal' LIMIT 1");
  EXPECT_EQ(reverse(reversal, 1), "err:Selecione liquidação original para estornar.");
  // The opening-balance entry is refused by its kind, whatever the versions and instant in this
  // hand-written payload.
  EXPECT_EQ(change("payment_reverse", scalar("SELECT id FROM finance_entries WHERE account_id='" + opening + "'"),
                   std::nullopt,
                   R"({"account_expected_version":2,"title_expected_version":1,"amount_cents":1,"entry_date":")" +
                       today() + R"(","notes":"abc"})"),
            "err:Selecione liquidação original para estornar.");
  EXPECT_EQ(ledger_state(), state);
  // A well-formed id that names no entry.
  EXPECT_EQ(reverse(new_record_id(), 1), "err:Registro financeiro não encontrado.");
}

TEST_F(FinancePayments, AReversalNeverPrecedesItsPayment) {
  ScopedTimeZone zone("America/Sao_Paulo");
  const auto account = open_account("Banco", 0);
  const auto title = create_title("receivable", 5000);
  // The payment is pinned to a fixed instant so the reversal instants below can be placed just
  // before and exactly at it.
  ASSERT_EQ(applied(pay_with(title, payment(account, 5000, {{"entry_date", "2025-03-10"},
                                                            {"occurred_at", "2025-03-10T14:30:00-03:00"}}))),
            title);
  const auto payment_id = last_payment();
  // A reversal dated the day before is refused by its date.
  EXPECT_EQ(reverse(payment_id, 100, {{"entry_date", "2025-03-09"}, {"occurred_at", "2025-03-09T14:30:00-03:00"}}),
            "err:O estorno não pode anteceder a data da liquidação original.");
  // Same day, one second earlier, is refused by a different check on the instant.
  EXPECT_EQ(reverse(payment_id, 100, {{"entry_date", "2025-03-10"}, {"occurred_at", "2025-03-10T14:29:59-03:00"}}),
            "err:Estorno não pode ter data/hora anterior ao recebimento original.");
  // In `reverse` a null override is sent as null, so the method counts as missing.
  EXPECT_EQ(reverse(payment_id, 100, {{"payment_method", nullptr}}), "err:Informe a forma de pagamento.");
  // Either expected version one behind is enough for refusal: title and account both moved to
  // version 2 with the payment.
  EXPECT_EQ(reverse(payment_id, 100, {{"title_expected_version", 1}}),
            "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(reverse(payment_id, 100, {{"account_expected_version", 1}}),
            "err:Registro financeiro alterado. Atualize antes de confirmar.");
  // An instant equal to the payment's is accepted; only an earlier one is refused.
  ASSERT_EQ(applied(reverse(payment_id, 100, {{"entry_date", "2025-03-10"}, {"occurred_at", "2025-03-10T14:30:00-03:00"}})),
            payment_id);
  // A payment recorded without details is reversed without the comparison of instants.
  const auto legacy = new_record_id();
  // Inserts an event and a payment entry directly, with no payment-details row, for the same
  // account and title; the reversal that follows is accepted.
  exec("INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) VALUES("
       "'legacy','legacy','{}','x','payment','{}','" + std::string(kEmployee) + "','Ana Souza');"
       "INSERT INTO finance_entries(id,account_id,title_id,kind,signed_cents,amount_cents,entry_date,notes,event_id) "
       "VALUES('" + legacy + "','" + account + "','" + title + "','payment',100,100,'2025-01-02','Antigo','legacy')");
  ASSERT_EQ(applied(reverse(legacy, 100, {{"entry_date", "2025-01-02"}, {"occurred_at", "2025-01-02T08:00:00-03:00"}})),
            legacy);
}

// 1000 less an 800 payable leaves 200; reversing 300 puts it back, giving 500, and paid drops from
// 800 to 500.
TEST_F(FinancePayments, PayableReversalsPutTheMoneyBack) {
  const auto account = open_account("Banco", 1000);
  const auto title = create_title("payable", 800);
  ASSERT_EQ(applied(pay(title, account, 800)), title);
  EXPECT_EQ(balance(account), 200);
  // `last_payment` is read again after the reversal and still names the payment, because reversals
  // have their own kind.
  ASSERT_EQ(applied(reverse(last_payment(), 300)), last_payment());
  EXPECT_EQ(balance(account), 500);
  EXPECT_EQ(paid(title), 500);
  // For a payable the reversal adds to the account (signed +300) while amount_cents is negative,
  // as it is for the receivable reversal.
  EXPECT_EQ(scalar("SELECT signed_cents||'|'||amount_cents FROM finance_entries WHERE kind='payment_reversal'"),
            "300|-300");
}

}  // namespace
}  // namespace velno::test
