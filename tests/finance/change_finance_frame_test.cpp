// The frame of `change_finance` through the real dispatcher on a migrated file: decoding texts
// of its envelope, identifiers, the size cap at its edge, repetition by request id, the acting
// employee, the action names, and nothing left behind by any refusal.
#include <gtest/gtest.h>

#include "db/envelope.hpp"
#include "finance/finance_world.hpp"
#include "finance/records.hpp"

namespace velno::test {
namespace {

class FinanceFrame : public FinanceWorld {};

TEST_F(FinanceFrame, TheBridgeDecodesTheEnvelopeAndTheActionItsPayload) {
  const std::string prefix = "err:invalid args `input` for command `change_finance`: ";
  EXPECT_EQ(call("change_finance", "{}"), prefix + "command change_finance missing required key input");
  EXPECT_EQ(call("change_finance", R"({"input":{"request_id":"r","employee_id":"e","action":"a"}})"),
            prefix + "missing field `payload`");
  EXPECT_EQ(call("change_finance", R"({"input":{"request_id":"r","employee_id":"e","action":"a","payload":1,"x":1}})"),
            prefix + "unknown field `x`, expected one of `request_id`, `employee_id`, `action`, `entity_id`, "
                     "`expected_version`, `payload`");
  EXPECT_EQ(call("change_finance", R"({"input":["r","e","a",null,null]})"),
            prefix + "invalid length 5, expected struct FinanceCommand with 6 elements");
  EXPECT_EQ(call("change_finance", R"({"input":{"request_id":"r","employee_id":"e","action":"a","expected_version":1.0,"payload":1}})"),
            prefix + "invalid type: floating point `1.0`, expected i64");
  // A null payload passes the envelope and fails as a payload; null entity and version decode.
  const std::string request = new_record_id();
  EXPECT_EQ(call("change_finance", R"({"input":{"request_id":")" + request + R"(","employee_id":")" + kEmployee +
                                       R"(","action":"account_save","entity_id":null,"expected_version":null,"payload":null}})"),
            "err:Campos financeiros inválidos.");
  // The array form of the envelope.
  EXPECT_EQ(call("change_finance", R"({"input":[")" + request + R"(",")" + kEmployee + R"(","account_archive",null,null,{}]})"),
            "err:Campos financeiros inválidos.");
  EXPECT_EQ(events(), 0);
}

TEST_F(FinanceFrame, RefusalsOfTheFrameInTheirOrder) {
  const std::string payload = R"({"archived":true})";
  EXPECT_EQ(change("account_archive", std::nullopt, std::nullopt, payload, "not-a-uuid"), "err:Identificador inválido.");
  EXPECT_EQ(change("account_archive", std::nullopt, std::nullopt, payload, "", "x"), "err:Identificador inválido.");
  EXPECT_EQ(change("account_archive", std::string(""), std::nullopt, payload), "err:Identificador inválido.");
  EXPECT_EQ(change("account_archive", std::nullopt, std::nullopt, payload, "", kArchivedEmployee),
            "err:Selecione funcionário ativo. A seleção não constitui autenticação.");
  EXPECT_EQ(change("account_archive", std::nullopt, std::nullopt, payload, "", new_record_id()),
            "err:Selecione funcionário ativo. A seleção não constitui autenticação.");
  // Action names are compared byte for byte, after the employee.
  for (const auto* name : {"Payment", "payments", "PAYMENT", " payment", ""}) {
    EXPECT_EQ(change(name, std::nullopt, std::nullopt, payload), "err:Operação financeira desconhecida.") << name;
  }
  EXPECT_EQ(change("Payment", std::nullopt, std::nullopt, payload, "", kArchivedEmployee),
            "err:Selecione funcionário ativo. A seleção não constitui autenticação.");
  EXPECT_EQ(ledger_state(), "0|0|0|0|0|0|0|0|0");
}

TEST_F(FinanceFrame, TheSizeCapHoldsAtItsEdgeBeforeAnyDatabaseWork) {
  const auto account = open_account("Caixa", 0);
  // An archiving whose command text is exactly `size` bytes: its payload padded with a key of
  // its own.
  const auto sized = [&](std::size_t size) {
    finance::FinanceCommand command;
    command.request_id = "00000000-0000-4000-8000-000000000001";
    command.employee_id = kEmployee;
    command.action = "account_archive";
    command.entity_id = account;
    command.payload = {{"archived", true}, {"pad", ""}};
    const auto base = db::serialize_change_envelope(command)->size();
    const std::string pad(size - base, 'x');
    command.payload["pad"] = pad;
    EXPECT_EQ(db::serialize_change_envelope(command)->size(), size);
    return R"({"archived":true,"pad":")" + pad + R"("})";
  };
  const auto before = ledger_state();
  EXPECT_EQ(change("account_archive", account, std::nullopt, sized(30001), "00000000-0000-4000-8000-000000000001"),
            "err:Operação financeira muito grande.");
  // 30000 bytes pass the cap and reach the payload, which carries a key it does not declare.
  EXPECT_EQ(change("account_archive", account, std::nullopt, sized(30000), "00000000-0000-4000-8000-000000000001"),
            "err:Campos financeiros inválidos.");
  EXPECT_EQ(ledger_state(), before);
}

TEST_F(FinanceFrame, ARepeatedRequestAnswersItsFirstIdWithNothingApplied) {
  const std::string request = new_record_id();
  const std::string create = R"({"name":"Caixa","kind":"cash","allow_negative":false,"opening_cents":500,"entry_date":")" +
                             today() + R"(","notes":"Abertura"})";
  const auto first = change("account_save", std::nullopt, std::nullopt, create, request);
  const auto account = applied(first);
  const auto state = ledger_state();
  // The same members in another order, spaced and escaped differently: the same command.
  const std::string same = R"({ "notes":"Abertur\u0061", "entry_date":")" + today() +
                           R"(", "opening_cents":500, "kind":"cash", "allow_negative":false, "name":"Caixa" })";
  EXPECT_EQ(change("account_save", std::nullopt, std::nullopt, same, request), first);
  EXPECT_EQ(ledger_state(), state);
  // Any other field under the same request id is refused and leaves nothing.
  EXPECT_EQ(change("account_save", std::nullopt, 1, same, request),
            "err:Chave de repetição reutilizada com outros campos.");
  EXPECT_EQ(change("account_save", account, std::nullopt, same, request),
            "err:Chave de repetição reutilizada com outros campos.");
  EXPECT_EQ(change("account_save", std::nullopt, std::nullopt, same, request, kArchivedEmployee),
            "err:Chave de repetição reutilizada com outros campos.");
  EXPECT_EQ(ledger_state(), state);
  // The same id in capitals is another key: a second account with the same name is refused.
  std::string upper = request;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(change("account_save", std::nullopt, std::nullopt, same, upper),
            "err:Já existe um registro com esta referência. Atualize a consulta.");
  // A repetition answers even after its employee is archived.
  exec(std::string("UPDATE employees SET archived_at='2026-01-01T00:00:00.000Z' WHERE id='") + kEmployee + "'");
  EXPECT_EQ(change("account_save", std::nullopt, std::nullopt, same, request), first);
  EXPECT_EQ(ledger_state(), state);
  EXPECT_EQ(version("finance_accounts", account), 2);
}

}  // namespace
}  // namespace velno::test
