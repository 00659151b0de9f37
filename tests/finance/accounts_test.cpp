// Accounts and adjustments through `change_finance`: openings, names, updates, archiving and
// restoring, adjustments, their versions and the states their events keep.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "finance/finance_world.hpp"

namespace velno::test {
namespace {

// Each helper sends one command through change and returns its raw answer. applied, version,
// balance, entries, ledger_state and scalar come from FinanceWorld.
class FinanceAccounts : public FinanceWorld {
 protected:
  // Builds the payload by plain concatenation with no escaping. Tests therefore pass plain text,
  // or JSON escapes such as "\\n" that the payload carries as written. The kind is always "cash".
  std::string save(std::optional<std::string> id, std::optional<std::int64_t> version, std::string_view name,
                   std::int64_t opening, std::string_view date, bool allow_negative = false,
                   std::string_view notes = "Saldo de abertura") {
    return change("account_save", std::move(id), version,
                  R"({"name":")" + std::string(name) + R"(","kind":"cash","allow_negative":)" +
                      (allow_negative ? "true" : "false") + R"(,"opening_cents":)" + std::to_string(opening) +
                      R"(,"entry_date":")" + std::string(date) + R"(","notes":")" + std::string(notes) + R"("})");
  }
  // The version is read fresh from the row, so the call carries the current version. An empty date
  // becomes today().
  std::string adjust(const std::string& id, std::int64_t cents, std::string_view date = "",
                     std::string_view notes = "Conferência de caixa") {
    return change("account_adjust", id, version("finance_accounts", id),
                  R"({"signed_cents":)" + std::to_string(cents) + R"(,"entry_date":")" +
                      std::string(date.empty() ? today() : std::string(date)) + R"(","notes":")" + std::string(notes) +
                      R"("})");
  }
  // Like adjust, sends the account's current version, so only the archive rule can refuse it.
  std::string archive(const std::string& id, bool archived) {
    return change("account_archive", id, version("finance_accounts", id),
                  std::string(R"({"archived":)") + (archived ? "true" : "false") + "}");
  }
  // Reads the newest event by sequence and parses its detail JSON.
  nlohmann::json last_detail() {
    return nlohmann::json::parse(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  }
  // The account as a fresh read of the whole ledger gives it, to compare with what an event kept.
  nlohmann::json account_now(const std::string& id) {
    // The balance is the sum of the account's entries, or 0 through COALESCE when there are none.
    // The id is spliced into the SQL text.
    return nlohmann::json::parse(scalar(
        "SELECT json_object('id',a.id,'name',a.name,'kind',a.kind,'allow_negative',a.allow_negative,'version',"
        "a.version,'archived_at',a.archived_at,'created_at',a.created_at,'balance_cents',COALESCE((SELECT "
        "sum(signed_cents) FROM finance_entries WHERE account_id=a.id),0)) FROM finance_accounts a WHERE a.id='" +
        id + "'"));
  }
};

TEST_F(FinanceAccounts, OpeningBalances) {
  // 0 with a date that is no date: nothing posted, the date not read.
  const auto empty = applied(save(std::nullopt, std::nullopt, "Caixa", 0, "x", false, ""));
  EXPECT_EQ(version("finance_accounts", empty), 1);
  EXPECT_EQ(entries(), 0);
  // 5000: one opening entry, version 2.
  const auto opened = applied(save(std::nullopt, std::nullopt, "Banco", 5000, today()));
  EXPECT_EQ(version("finance_accounts", opened), 2);
  EXPECT_EQ(balance(opened), 5000);
  EXPECT_EQ(scalar("SELECT kind||'|'||entry_date||'|'||notes FROM finance_entries WHERE account_id='" + opened + "'"),
            "opening|" + today() + "|Saldo de abertura");
  // The event's after-state matches a fresh read, and a creation keeps no before-state.
  EXPECT_EQ(last_detail()["after"], account_now(opened));
  EXPECT_FALSE(last_detail().contains("before"));

  const auto state = ledger_state();
  const struct {
    std::int64_t opening;
    bool allow_negative;
    std::string date, notes, sentence;
  } refused[] = {
      {-100, false, today(), "Abertura", "Conta sem saldo suficiente, arquivada ou com limite excedido."},
      {9'000'000'000'001, true, today(), "Abertura", "Conta ou saldo inicial inválido."},
      {-9'000'000'000'001, true, today(), "Abertura", "Conta ou saldo inicial inválido."},
      {100, false, "2026-02-30", "Abertura", "Data financeira inválida."},
      {100, false, "2099-01-01",  "Abertura",
       "Lançamento realizado não pode ter data futura. Registre uma previsão em título a pagar/receber."},
      {100, false, today(), "ab", "Informe entre 3 e 2000 caracteres."},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(save(std::nullopt, std::nullopt, "Reserva", r.opening, r.date, r.allow_negative, r.notes), "err:" + r.sentence)
        << r.opening;
  }
  // A refused opening leaves no account row, so the account insert and the opening entry succeed
  // or fail together.
  EXPECT_EQ(ledger_state(), state);  // no account row stays behind
  const auto overdraft = applied(save(std::nullopt, std::nullopt, "Cheque especial", -9'000'000'000'000, today(), true));
  EXPECT_EQ(balance(overdraft), -9'000'000'000'000);
}

TEST_F(FinanceAccounts, NamesAreUniqueWithoutRegardToCaseAndTrimmed) {
  // The name is stored trimmed and compared without regard to case. A blank name trims to nothing
  // and fails the 1-to-120 rule, as does a 121-character name. The kind is case-sensitive, so
  // "Cash" is refused.
  const auto account = applied(save(std::nullopt, std::nullopt, "  Caixa Loja  ", 0, ""));
  EXPECT_EQ(scalar("SELECT name FROM finance_accounts"), "Caixa Loja");
  EXPECT_EQ(save(std::nullopt, std::nullopt, "CAIXA loja", 0, ""),
            "err:Já existe um registro com esta referência. Atualize a consulta.");
  EXPECT_EQ(save(std::nullopt, std::nullopt, " ", 0, ""), "err:Informe entre 1 e 120 caracteres.");
  EXPECT_EQ(save(std::nullopt, std::nullopt, std::string(121, 'a'), 0, ""), "err:Informe entre 1 e 120 caracteres.");
  EXPECT_EQ(change("account_save", std::nullopt, std::nullopt,
                   R"({"name":"Cofre","kind":"Cash","allow_negative":false,"opening_cents":0,"entry_date":"","notes":""})"),
            "err:Conta ou saldo inicial inválido.");
  // Renaming: to a free name, then onto another account's name.
  const auto other = applied(save(std::nullopt, std::nullopt, "Banco", 0, ""));
  // Renaming with version 1 succeeds and bumps it to 2, while renaming another account onto this
  // name in other case is refused.
  EXPECT_EQ(applied(save(account, 1, "Caixa Central", 0, "")), account);
  EXPECT_EQ(version("finance_accounts", account), 2);
  EXPECT_EQ(save(other, 1, "caixa central", 0, ""), "err:Já existe um registro com esta referência. Atualize a consulta.");
}

TEST_F(FinanceAccounts, UpdatesCheckTheOpeningFirstAndThenTheVersion) {
  const auto account = applied(save(std::nullopt, std::nullopt, "Caixa", 1000, today()));
  // An unknown id with a changed opening gets the opening sentence instead of not-found, so the
  // opening is checked before the row is looked up.
  EXPECT_EQ(save(new_record_id(), 1, "Caixa", 5, today()),
            "err:Saldo inicial não pode ser alterado; registre ajuste rastreável.");
  // The account is at version 2 after its opening, so a missing version and version 1 are both
  // stale.
  EXPECT_EQ(save(account, std::nullopt, "Caixa 2", 0, ""), "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(save(account, 1, "Caixa 2", 0, ""), "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(save(new_record_id(), 1, "Caixa 2", 0, ""), "err:Registro financeiro não encontrado.");
  const auto before = account_now(account);
  // Version 2 is current. The event keeps the before-state and after-state, and allow_negative is
  // stored as 1.
  EXPECT_EQ(applied(save(account, 2, "Caixa 2", 0, "", true)), account);
  EXPECT_EQ(last_detail()["before"], before);
  EXPECT_EQ(last_detail()["after"], account_now(account));
  EXPECT_EQ(last_detail()["after"]["allow_negative"], 1);
}

TEST_F(FinanceAccounts, ArchivingNeedsAZeroBalanceAndStopsEntriesUntilRestored) {
  const auto account = applied(save(std::nullopt, std::nullopt, "Caixa", 1000, today()));
  // Archiving is refused while the balance is 1000; adjusting by -1000 brings it to zero and
  // archiving then passes.
  EXPECT_EQ(archive(account, true), "err:Não foi possível acessar o banco local. Os dados não foram confirmados.");
  ASSERT_EQ(applied(adjust(account, -1000)), account);
  EXPECT_EQ(applied(archive(account, true)), account);
  EXPECT_NE(scalar("SELECT archived_at FROM finance_accounts"), "");
  EXPECT_EQ(last_detail()["after"], account_now(account));
  // While archived, both adjusting and saving are refused with the archive sentence.
  EXPECT_EQ(adjust(account, 100), "err:Conta arquivada. Restaure antes de lançar.");
  EXPECT_EQ(save(account, version("finance_accounts", account), "Caixa 2", 0, ""),
            "err:Conta arquivada. Restaure antes de lançar.");
  // Restoring clears archived_at, after which an adjustment posts again.
  EXPECT_EQ(applied(archive(account, false)), account);
  EXPECT_EQ(scalar("SELECT archived_at IS NULL FROM finance_accounts"), "1");
  EXPECT_EQ(applied(adjust(account, 100)), account);
  EXPECT_EQ(balance(account), 100);
}

TEST_F(FinanceAccounts, AdjustmentsAndTheirVersions) {
  const auto account = applied(save(std::nullopt, std::nullopt, "Caixa", 1000, today()));
  const auto before = account_now(account);
  // 1000 - 250 leaves 750, and the version moves from 2 to 3. The event carries the payload's
  // signed_cents too.
  EXPECT_EQ(applied(adjust(account, -250)), account);
  EXPECT_EQ(version("finance_accounts", account), 3);
  EXPECT_EQ(last_detail()["before"], before);
  EXPECT_EQ(last_detail()["after"], account_now(account));
  EXPECT_EQ(last_detail()["after"]["balance_cents"], 750);
  EXPECT_EQ(last_detail()["payload"]["signed_cents"], -250);

  const auto state = ledger_state();
  // A zero adjustment and amounts past ±9'000'000'000'000 are refused. -751 is one cent more than
  // the 750 balance allows without allow_negative. Future dates, other date formats and notes that
  // trim below 3 characters are refused too.
  EXPECT_EQ(adjust(account, 0), "err:Ajuste financeiro inválido.");
  EXPECT_EQ(adjust(account, 9'000'000'000'001), "err:Ajuste financeiro inválido.");
  EXPECT_EQ(adjust(account, -9'000'000'000'001), "err:Ajuste financeiro inválido.");
  EXPECT_EQ(adjust(account, -751), "err:Conta sem saldo suficiente, arquivada ou com limite excedido.");
  EXPECT_EQ(adjust(account, 10, "2099-12-31"),
            "err:Lançamento realizado não pode ter data futura. Registre uma previsão em título a pagar/receber.");
  EXPECT_EQ(adjust(account, 10, "10/03/2026"), "err:Data financeira inválida.");
  EXPECT_EQ(adjust(account, 10, "", "  ab  "), "err:Informe entre 3 e 2000 caracteres.");
  // The column counts a line break that the rule trims: the field's sentence, not the database's.
  EXPECT_EQ(adjust(account, 10, "", std::string(2000, 'a') + "\\n"), "err:Informe entre 3 e 2000 caracteres.");
  // A NUL after 2000 characters is also refused with the field's length sentence.
  EXPECT_EQ(adjust(account, 10, "", std::string(2000, 'a') + "\\u0000"), "err:Informe entre 3 e 2000 caracteres.");
  // The account is at version 3, so version 2 is stale; with no id the row is not found.
  EXPECT_EQ(change("account_adjust", account, 2, R"({"signed_cents":10,"entry_date":")" + today() + R"(","notes":"abc"})"),
            "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(change("account_adjust", std::nullopt, 2, R"({"signed_cents":10,"entry_date":")" + today() + R"(","notes":"abc"})"),
            "err:Registro financeiro não encontrado.");
  // None of the refusals posted an entry or bumped a version.
  EXPECT_EQ(ledger_state(), state);
  // Spaces around 2000 characters are what the column trims too.
  EXPECT_EQ(applied(adjust(account, 10, "", "  " + std::string(2000, 'a') + "  ")), account);
}

}  // namespace
}  // namespace velno::test
