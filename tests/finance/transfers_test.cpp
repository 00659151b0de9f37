// Transfers and their reversals through `change_finance`: both entries or none, versions of both
// accounts, a reversal once and never of a reversal, and its dates and versions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "finance/finance_world.hpp"

namespace velno::test {
namespace {

// Adds helpers that build the JSON payloads for the `transfer` and `transfer_reverse` changes. By
// default each helper reads the accounts' current versions, so a call passes the version checks
// unless a test overrides them.
class FinanceTransfers : public FinanceWorld {
 protected:
  // The source's expected version goes beside the payload and the destination's goes inside it as
  // `to_expected_version`. When `to_version` is given it replaces the looked-up one, which is how
  // a stale destination is simulated. An empty `date` becomes `today()`.
  std::string transfer(const std::string& from, const std::string& to, std::int64_t amount,
                       const std::string& date = "", std::optional<std::int64_t> to_version = std::nullopt) {
    return change("transfer", from, version("finance_accounts", from),
                  nlohmann::json{{"to_account_id", to},
                                 {"to_expected_version", to_version ? *to_version : version("finance_accounts", to)},
                                 {"amount_cents", amount},
                                 {"entry_date", date.empty() ? today() : date},
                                 {"notes", "Depósito do caixa"}}
                      .dump());
  }
  // A reversal moves the money back, so its `from` is the original `to_account_id` and its `to` is
  // the original `from_account_id`.
  std::string reverse(const std::string& id, const std::string& date = "", bool swap_versions = false) {
    const auto from = scalar("SELECT to_account_id FROM finance_transfers WHERE id='" + id + "'");
    const auto to = scalar("SELECT from_account_id FROM finance_transfers WHERE id='" + id + "'");
    auto from_version = version("finance_accounts", from), to_version = version("finance_accounts", to);
    // With `swap_versions`, each account is sent the other's version. For example, after one
    // transfer the tests see cash at 3 and bank at 2, so the reversal would send 3 for bank and 2
    // for cash, and both checks fail.
    if (swap_versions) std::swap(from_version, to_version);
    // No top-level expected version is passed here; both accounts' versions travel inside the
    // payload.
    return change("transfer_reverse", id, std::nullopt,
                  nlohmann::json{{"from_expected_version", from_version},
                                 {"to_expected_version", to_version},
                                 {"entry_date", date.empty() ? today() : date},
                                 {"notes", "Depósito desfeito"}}
                      .dump());
  }
  // Takes the row with the highest rowid, which the tests treat as the transfer just written.
  std::string last_transfer() { return scalar("SELECT id FROM finance_transfers ORDER BY rowid DESC LIMIT 1"); }
};

TEST_F(FinanceTransfers, BothEntriesOrNothing) {
  const auto cash = open_account("Caixa", 1000);
  const auto bank = open_account("Banco", 0);
  // Snapshot taken so the line below the rejected calls can show that none of them wrote anything.
  const auto state = ledger_state();
  // One cent more than the 1000 the source holds.
  EXPECT_EQ(transfer(cash, bank, 1001), "err:Conta sem saldo suficiente, arquivada ou com limite excedido.");
  EXPECT_EQ(transfer(cash, bank, 0), "err:Valor deve ser positivo e estar dentro do limite permitido.");
  EXPECT_EQ(transfer(cash, "banco", 10), "err:Identificador inválido.");
  EXPECT_EQ(transfer(cash, bank, 10, "2099-01-01"),
            "err:Lançamento realizado não pode ter data futura. Registre uma previsão em título a pagar/receber.");
  // A destination version of 9 matches nothing the bank account has reached, so the destination's
  // check fails.
  EXPECT_EQ(transfer(cash, bank, 10, "", 9), "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(transfer(cash, new_record_id(), 10), "err:Registro financeiro não encontrado.");
  // One account twice: both version checks pass first.
  EXPECT_EQ(transfer(cash, cash, 10, "", 1), "err:Registro financeiro alterado. Atualize antes de confirmar.");
  // With current versions for the same account, the call gets past both version checks to the
  // distinct-accounts rule.
  EXPECT_EQ(transfer(cash, cash, 10), "err:Selecione contas diferentes.");
  EXPECT_EQ(ledger_state(), state);

  // A successful transfer reports the source account's id.
  EXPECT_EQ(applied(transfer(cash, bank, 1000)), cash);
  EXPECT_EQ(balance(cash), 0);
  EXPECT_EQ(balance(bank), 1000);
  // The reversal test below sees each account one version higher after a reversal (cash 4, bank
  // 3).
  EXPECT_EQ(version("finance_accounts", cash), 3);
  EXPECT_EQ(version("finance_accounts", bank), 2);
  const auto id = last_transfer();
  // Lists the transfer entries in insertion order: the debit of -1000 on the source comes first,
  // then the matching credit. `transfer_id='…'` renders as 1 in SQLite, so each entry points back
  // to this transfer.
  EXPECT_EQ(scalar("SELECT group_concat(kind||' '||signed_cents||' '||(transfer_id='" + id + "'),', ') FROM "
                   "(SELECT * FROM finance_entries WHERE transfer_id IS NOT NULL ORDER BY rowid)"),
            "transfer -1000 1, transfer 1000 1");
  // The newest event by sequence holds a snapshot before and after the change. Before it shows
  // both account balances; after it shows the new transfer row, not yet reversed.
  const auto detail = nlohmann::json::parse(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["before"]["from"]["balance_cents"], 1000);
  EXPECT_EQ(detail["before"]["to"]["balance_cents"], 0);
  EXPECT_EQ(detail["after"]["id"], id);
  EXPECT_EQ(detail["after"]["reversed"], 0);
  EXPECT_EQ(detail["after"]["amount_cents"], 1000);
}

TEST_F(FinanceTransfers, AReversalRestoresBothAccountsOnce) {
  const auto cash = open_account("Caixa", 1000);
  const auto bank = open_account("Banco", 0);
  ASSERT_EQ(applied(transfer(cash, bank, 700, "2026-01-10")), cash);
  const auto id = last_transfer();
  const auto state = ledger_state();
  // Dated one day before the transfer's 2026-01-10.
  EXPECT_EQ(reverse(id, "2026-01-09"), "err:O estorno não pode anteceder a data da transferência original.");
  EXPECT_EQ(reverse(id, "", true), "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(reverse(new_record_id()), "err:Registro financeiro não encontrado.");
  // The three refusals above changed nothing.
  EXPECT_EQ(ledger_state(), state);

  // A reversal dated the same day as the transfer is accepted, and it reports the original
  // transfer's id.
  ASSERT_EQ(applied(reverse(id, "2026-01-10")), id);
  EXPECT_EQ(balance(cash), 1000);
  EXPECT_EQ(balance(bank), 0);
  EXPECT_EQ(version("finance_accounts", cash), 4);
  EXPECT_EQ(version("finance_accounts", bank), 3);
  const auto reversal = last_transfer();
  // The reversal is stored as its own transfer row: it runs bank to cash for the same 700 and
  // names the original in `reverses_id`.
  EXPECT_EQ(scalar("SELECT from_account_id||'|'||to_account_id||'|'||amount_cents||'|'||reverses_id FROM "
                   "finance_transfers WHERE id='" + reversal + "'"),
            bank + "|" + cash + "|700|" + id);
  // Each reversal entry undoes the entry of the transfer on its own account.
  EXPECT_EQ(number("SELECT count(*) FROM finance_entries r JOIN finance_entries o ON o.id=r.reverses_id WHERE "
                   "r.kind='transfer_reversal' AND o.transfer_id='" + id + "' AND o.account_id=r.account_id AND "
                   "o.signed_cents=-r.signed_cents"),
            2);
  // The event's before snapshot is the original transfer while still unreversed; its after
  // snapshot is the new reversal row.
  const auto detail = nlohmann::json::parse(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["before"]["id"], id);
  EXPECT_EQ(detail["before"]["reversed"], 0);
  EXPECT_EQ(detail["after"]["reverses_id"], id);

  // A transfer is reversed at most once, and a reversal row is itself refused. Both cases share
  // one message.
  EXPECT_EQ(reverse(id), "err:Transferência já estornada ou reversão não estornável.");
  EXPECT_EQ(reverse(reversal), "err:Transferência já estornada ou reversão não estornável.");
}

TEST_F(FinanceTransfers, AReversalNeedsTheDestinationOpenAndItsMoney) {
  const auto cash = open_account("Caixa", 1000);
  const auto bank = open_account("Banco", 0);
  ASSERT_EQ(applied(transfer(cash, bank, 400)), cash);
  const auto id = last_transfer();
  // The destination spent the money: the reversal would take it below zero.
  ASSERT_EQ(applied(change("account_adjust", bank, version("finance_accounts", bank),
                           R"({"signed_cents":-400,"entry_date":")" + today() + R"(","notes":"Tarifa"})")),
            bank);
  // Bank holds 0 after the fee, so taking 400 back would leave it at -400.
  EXPECT_EQ(reverse(id), "err:Conta sem saldo suficiente, arquivada ou com limite excedido.");
  ASSERT_EQ(applied(change("account_archive", bank, version("finance_accounts", bank), R"({"archived":true})")), bank);
  // Once archived, the refusal names the archive rather than the balance, even though the balance
  // is still short.
  EXPECT_EQ(reverse(id), "err:Conta arquivada. Restaure antes de lançar.");
}

}  // namespace
}  // namespace velno::test
