// Titles through `change_finance`: manual titles and their counterparts, titles from an approved
// estimate revision or a purchase receipt, numbers, edits, cancellations and notes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "finance/finance_world.hpp"
#include "finance/title_sources.hpp"

namespace velno::test {
namespace {

// Wraps `change` with builders for creating, editing and cancelling titles, and a column reader.
// Each builder reads the title's version when it is called, except creation, which has no id or
// version.
class FinanceTitles : public FinanceWorld {
 protected:
  // A title_create payload: the members given replace the ones of a manual free title.
  std::string title(const nlohmann::json& members = nlohmann::json::object()) {
    nlohmann::json payload{{"direction", "payable"},  {"description", "Aluguel"}, {"amount_cents", 10000},
                           {"due_date", "2030-01-10"}, {"party_kind", "other"},    {"party_name", "Imobiliária Sol"},
                           {"source_kind", "manual"},  {"notes", ""}};
    payload.update(members);
    return change("title_create", std::nullopt, std::nullopt, payload.dump());
  }
  // Every edit moves the due date to 2030-02-10; only description, amount, notes and reason vary.
  std::string edit(const std::string& id, std::int64_t amount, const std::string& description = "Aluguel",
                   const std::string& notes = "", const std::string& reason = "Correção de valor") {
    return change("title_edit", id, version("finance_titles", id),
                  nlohmann::json{{"description", description}, {"amount_cents", amount}, {"due_date", "2030-02-10"},
                                 {"notes", notes}, {"reason", reason}}
                      .dump());
  }
  // The cancellation reason travels as "notes".
  std::string cancel(const std::string& id, const std::string& reason = "Lançado em duplicidade") {
    return change("title_cancel", id, version("finance_titles", id), nlohmann::json{{"notes", reason}}.dump());
  }
  // `name` is an SQL expression, so tests read several columns joined with '|' in one query.
  std::string column(const std::string& id, const std::string& name) {
    return scalar("SELECT " + name + " FROM finance_titles WHERE id='" + id + "'");
  }
};

TEST_F(FinanceTitles, ManualTitlesTakeTheirCounterpartFromTheRegisters) {
  // The customer's registered name replaces the party_name sent, and the category defaults to
  // "Geral" when none is given.
  const auto customer_title = applied(title({{"direction", "receivable"}, {"party_kind", "customer"},
                                             {"party_id", kCustomer}, {"party_name", "Outro nome"}}));
  EXPECT_EQ(column(customer_title, "party_name||'|'||customer_id||'|'||category||'|'||number"),
            std::string("Maria Cliente|") + kCustomer + "|Geral|1");
  // Description and category are trimmed on creation; the supplier's name comes from its register.
  const auto supplier_title =
      applied(title({{"party_kind", "supplier"}, {"party_id", kSupplier}, {"description", "  Peças  "},
                     {"category", " Peças "}}));
  EXPECT_EQ(column(supplier_title, "party_name||'|'||supplier_id||'|'||description||'|'||category||'|'||number"),
            std::string("Auto Peças Sul|") + kSupplier + "|Peças|Peças|2");
  // A free counterpart's name is trimmed, but notes are kept exactly as sent, spaces included.
  const auto free_title = applied(title({{"party_name", "  Imobiliária Sol  "}, {"notes", " como veio "}}));
  EXPECT_EQ(column(free_title, "party_name||'|'||notes||'|'||version"), "Imobiliária Sol| como veio |1");
  // The creation event's "after" is the new title, with nothing paid and no order.
  const auto detail = nlohmann::json::parse(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["after"]["paid_cents"], 0);
  EXPECT_TRUE(detail["after"]["order_id"].is_null());

  // Snapshot before the refusals below; none may write anything.
  const auto state = ledger_state();
  const struct {
    nlohmann::json members;
    const char* sentence;
  } refused[] = {
      {{{"category", "   "}}, "Informe entre 1 e 80 caracteres."},
      {{{"amount_cents", 0}}, "Valor deve ser positivo e estar dentro do limite permitido."},
      {{{"amount_cents", 9'000'000'000'001}}, "Valor deve ser positivo e estar dentro do limite permitido."},
      {{{"due_date", "2030-02-30"}}, "Data financeira inválida."},
      {{{"description", " "}}, "Informe entre 1 e 200 caracteres."},
      {{{"notes", std::string(2000, 'a') + "\n"}}, "Informe entre 0 e 2000 caracteres."},
      {{{"direction", "Payable"}}, "Direção ou contraparte inválida."},
      {{{"party_kind", "employee"}}, "Direção ou contraparte inválida."},
      {{{"party_id", "123"}}, "Identificador inválido."},
      {{{"source_id", kCustomer}}, "Título manual não aceita origem vinculada."},
      {{{"party_kind", "customer"}}, "Selecione cliente."},
      {{{"party_kind", "customer"}, {"party_id", kSupplier}}, "Cliente ativo não encontrado."},
      {{{"party_kind", "supplier"}}, "Selecione fornecedor."},
      {{{"party_kind", "supplier"}, {"party_id", kCustomer}}, "Fornecedor ativo não encontrado."},
      {{{"party_id", kCustomer}}, "Contraparte livre não deve ter ID de cadastro."},
      {{{"party_name", " S "}}, "Informe entre 2 e 200 caracteres."},
      {{{"source_kind", "Manual"}}, "Escolha a origem."},
      {{{"source_kind", "Manual"}, {"source_id", kCustomer}}, "Origem financeira inválida."},
      // The source's id is checked before its kind.
      {{{"source_kind", "Manual"}, {"source_id", "x"}}, "Identificador inválido."},
  };
  // Each refusal is tagged with the members that caused it.
  for (const auto& r : refused) EXPECT_EQ(title(r.members), std::string("err:") + r.sentence) << r.members.dump();
  // An archived customer is no counterpart any more.
  exec(std::string("UPDATE vehicles SET archived_at='2026-01-01T00:00:00.000Z'; UPDATE customers SET "
                   "archived_at='2026-01-01T00:00:00.000Z' WHERE id='") + kCustomer + "'");
  EXPECT_EQ(title({{"party_kind", "customer"}, {"party_id", kCustomer}}), "err:Cliente ativo não encontrado.");
  // A creation never names its title, whatever its payload.
  EXPECT_EQ(change("title_create", new_record_id(), std::nullopt, "null"), "err:Criação deve gerar um novo título.");
  // A payload missing most members gets one general answer instead of a message for each field.
  EXPECT_EQ(change("title_create", std::nullopt, std::nullopt, R"({"notes":""})"), "err:Campos financeiros inválidos.");
  EXPECT_EQ(ledger_state(), state);
}

// The second title's number stays used after cancellation, so the next title gets 3, and the first
// keeps 1.
TEST_F(FinanceTitles, NumbersAreNeverReused) {
  const auto first = applied(title());
  const auto second = applied(title());
  EXPECT_EQ(column(second, "number"), "2");
  ASSERT_EQ(applied(cancel(second)), second);
  EXPECT_EQ(column(applied(title()), "number"), "3");
  EXPECT_EQ(column(first, "number"), "1");
}

TEST_F(FinanceTitles, TitlesFromAnApprovedEstimateRevision) {
  // Estimate 42, revision 2, approved at 5000.
  const auto revision = add_approved_revision(42, 2, "5000");
  const nlohmann::json from_estimate{{"direction", "receivable"}, {"party_kind", "customer"},
                                     {"party_id", kCustomer},      {"source_kind", "estimate"},
                                     {"source_id", revision.revision_id}, {"amount_cents", 5000}};
  // Each call starts from the payload that matches this revision and applies the test's overrides.
  auto with = [&](const nlohmann::json& members = nlohmann::json::object()) {
    nlohmann::json payload = from_estimate;
    payload.update(members);
    return title(payload);
  };
  // The amount must equal the approved 5000 exactly: one cent below or above is refused, and notes
  // do not justify a difference.
  EXPECT_EQ(with({{"amount_cents", 4999}}),
            "err:Valor deve corresponder à revisão efetivamente aprovada. Adicionais exigem nova autorização comercial.");
  EXPECT_EQ(with({{"amount_cents", 5001}, {"notes", "Adicional combinado"}}),
            "err:Valor deve corresponder à revisão efetivamente aprovada. Adicionais exigem nova autorização comercial.");
  EXPECT_EQ(with({{"direction", "payable"}}), "err:Contraparte/direção deve corresponder à origem selecionada.");
  EXPECT_EQ(with({{"party_id", nullptr}}), "err:Contraparte/direção deve corresponder à origem selecionada.");
  EXPECT_EQ(with({{"party_kind", "other"}, {"party_id", nullptr}}),
            "err:Contraparte/direção deve corresponder à origem selecionada.");
  EXPECT_EQ(with({{"source_id", nullptr}}), "err:Escolha a origem.");
  EXPECT_EQ(with({{"source_id", "rv1"}}), "err:Identificador inválido.");
  EXPECT_EQ(with({{"source_id", new_record_id()}}), "err:Escolha revisão aprovada existente.");
  // None of the refusals above wrote an event.
  EXPECT_EQ(events(), 0);

  // The party name sent is ignored in favour of the customer's; the stored source_id is the
  // estimate's id, not the revision's.
  const auto id = applied(with({{"party_name", "ignorado"}}));
  EXPECT_EQ(column(id, "source_id||'|'||party_name||'|'||source_kind"), revision.estimate_id + "|Maria Cliente|estimate");
  const auto snapshot = nlohmann::json::parse(column(id, "source_snapshot"));
  // The description uses the six-digit document number: 42 becomes "000042".
  EXPECT_EQ(snapshot["description"], "Orçamento 000042 / revisão 2");
  EXPECT_EQ(snapshot["revision_id"], revision.revision_id);
  EXPECT_EQ(snapshot["reference_cents"], 5000);
  EXPECT_EQ(snapshot["key"], revision.revision_id);
  // The stored text equals a fresh dump of its parse, so it holds no spaces, and its keys are in
  // the order nlohmann's default object gives them.
  EXPECT_EQ(column(id, "source_snapshot"), snapshot.dump());  // compact, keys in byte order
  // One live title per estimate: the same revision again is refused, until the first is cancelled.
  EXPECT_EQ(with(), "err:Já existe título ativo ou liquidado para esta origem.");
  ASSERT_EQ(applied(cancel(id)), id);
  // The same revision can be titled again once the first title is cancelled, and it gets the next
  // number, 2.
  const auto again = applied(with());
  EXPECT_EQ(column(again, "number"), "2");
  // Its amount follows the approved revision only.
  EXPECT_EQ(edit(again, 4000),
            "err:Valor divergente da autorização comercial. Use o valor aprovado; adicionais exigem nova aprovação.");
}

TEST_F(FinanceTitles, TitlesFromAPurchaseReceipt) {
  // 1.5 units at 333 cents: 499.5 rounds to 500; 2 units at 1000 cents: 2000.
  const auto receipt = add_receipt(7, {{1500, 333}, {2000, 1000}});
  // 500 + 2000 = 2500 cents, the receipt's reference amount.
  const nlohmann::json from_receipt{{"direction", "payable"}, {"party_kind", "supplier"}, {"party_id", kSupplier},
                                    {"source_kind", "purchase_receipt"}, {"source_id", receipt},
                                    {"amount_cents", 2500}};
  auto with = [&](const nlohmann::json& members = nlohmann::json::object()) {
    nlohmann::json payload = from_receipt;
    payload.update(members);
    return title(payload);
  };
  // An unknown receipt gets its own message, unlike an unknown estimate revision.
  EXPECT_EQ(with({{"source_id", new_record_id()}}), "err:Recebimento de compra não encontrado.");
  EXPECT_EQ(with({{"source_id", "x"}}), "err:Identificador inválido.");
  // The receipt's counterpart is the supplier, so a customer id is refused.
  EXPECT_EQ(with({{"party_id", kCustomer}}), "err:Contraparte/direção deve corresponder à origem selecionada.");
  // Another amount needs a justification of at least 3 characters.
  EXPECT_EQ(with({{"amount_cents", 2400}, {"notes", " ab "}}), "err:Informe entre 3 e 2000 caracteres.");
  // An amount below the receipt is accepted with a justification, and the snapshot keeps the
  // receipt's 2500.
  const auto id = applied(with({{"amount_cents", 2400}, {"notes", "Desconto"}}));
  const auto snapshot = nlohmann::json::parse(column(id, "source_snapshot"));
  EXPECT_EQ(snapshot["reference_cents"], 2500);
  EXPECT_EQ(snapshot["description"], "Compra 000007 / recebimento");
  EXPECT_EQ(snapshot["items"].size(), 2u);
  // net_milli 1500 is the first line's 1.5 units in thousandths.
  EXPECT_EQ(snapshot["items"][0]["net_milli"], 1500);
  EXPECT_EQ(column(id, "source_id||'|'||party_name||'|'||amount_cents"), receipt + "|Auto Peças Sul|2400");
  // One live title per receipt, even when its amount differs from the receipt's.
  EXPECT_EQ(with(), "err:Já existe título ativo ou liquidado para esta origem.");
}

TEST_F(FinanceTitles, EditsKeepWhatIsSettledAndTheTextsAsReceived) {
  // The account starts at 20000, so the 4000 payable payment below has enough balance.
  const auto account = open_account("Banco", 20000);
  const auto id = create_title("payable", 10000);
  ASSERT_EQ(applied(pay(id, account, 4000)), id);
  const auto before = version("finance_titles", id);
  // With 4000 paid, 3999 is refused and 4000 is the lowest amount an edit can set.
  EXPECT_EQ(edit(id, 3999), "err:Valor não pode ser menor que o já liquidado.");
  // A reason of two characters is under the minimum of 3.
  EXPECT_EQ(edit(id, 4000, "Aluguel", "", "ok"), "err:Informe entre 3 e 2000 caracteres.");
  // 200 characters plus a tab make 201: edits count the text as received, without trimming.
  EXPECT_EQ(edit(id, 4000, std::string(200, 'd') + "\t"), "err:Informe entre 1 e 200 caracteres.");
  EXPECT_EQ(edit(id, 4000, "Aluguel", std::string(2000, 'n') + " "), "err:Informe entre 0 e 2000 caracteres.");
  // A version one behind the current one is refused even with an otherwise valid payload.
  EXPECT_EQ(change("title_edit", id, before - 1,
                   R"({"description":"x","amount_cents":4000,"due_date":"2030-02-10","notes":"","reason":"abc"})"),
            "err:Registro financeiro alterado. Atualize antes de confirmar.");
  // Unlike creation, the edit keeps the description's surrounding spaces.
  EXPECT_EQ(applied(edit(id, 4000, "  Aluguel de março  ", "obs")), id);
  // Category stays "Geral" and the version rises by exactly one.
  EXPECT_EQ(column(id, "description||'|'||amount_cents||'|'||due_date||'|'||notes||'|'||category||'|'||version"),
            "  Aluguel de março  |4000|2030-02-10|obs|Geral|" + std::to_string(before + 1));
  const auto detail = nlohmann::json::parse(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  // The event records the amounts before and after, and the reason appears only in the payload,
  // since it is not a column of the title.
  EXPECT_EQ(detail["before"]["amount_cents"], 10000);
  EXPECT_EQ(detail["after"]["amount_cents"], 4000);
  EXPECT_EQ(detail["after"]["paid_cents"], 4000);
  EXPECT_EQ(detail["payload"]["reason"], "Correção de valor");
}

TEST_F(FinanceTitles, CancellingNeedsNothingSettledAndFreezesTheTitle) {
  const auto account = open_account("Banco", 0);
  const auto id = create_title("receivable", 5000);
  ASSERT_EQ(applied(pay(id, account, 5000)), id);
  // A fully paid title cannot be cancelled until its payments are reversed.
  EXPECT_EQ(cancel(id), "err:Estorne as liquidações antes de cancelar o título.");
  EXPECT_EQ(cancel(id, "ok"), "err:Informe entre 3 e 2000 caracteres.");
  const auto payment = scalar("SELECT id FROM finance_entries WHERE kind='payment'");
  const auto now = local_now();
  // Reverses the whole 5000, so paid returns to zero and cancellation is allowed.
  ASSERT_EQ(applied(change("payment_reverse", payment, std::nullopt,
                           nlohmann::json{{"account_expected_version", version("finance_accounts", account)},
                                          {"title_expected_version", version("finance_titles", id)},
                                          {"amount_cents", 5000}, {"entry_date", now.substr(0, 10)},
                                          {"notes", "Devolvido"}, {"payment_method", "pix"}, {"occurred_at", now}}
                               .dump())),
            payment);
  ASSERT_EQ(applied(cancel(id)), id);
  EXPECT_NE(column(id, "cancelled_at"), "");
  const auto frozen = ledger_state();
  // Once cancelled, a second cancel and an edit are refused by the storage, with the general
  // database message.
  EXPECT_EQ(cancel(id), std::string("err:") + db::kGeneralDbFailure);
  EXPECT_EQ(edit(id, 5000), std::string("err:") + db::kGeneralDbFailure);
  // A payment on a cancelled title gets the same message as an overpayment.
  EXPECT_EQ(pay(id, account, 1), "err:Liquidação excede o saldo do título ou o título está cancelado.");
  EXPECT_EQ(ledger_state(), frozen);
  // Notes are taken on a cancelled title too, and change no version.
  const auto version_before = version("finance_titles", id);
  // Notes take no expected version, are accepted on a cancelled title and leave its version
  // unchanged.
  ASSERT_EQ(applied(change("title_note", id, std::nullopt, R"({"notes":"Cliente avisado"})")), id);
  EXPECT_EQ(version("finance_titles", id), version_before);
  // The note's event detail holds only the payload, without before or after records.
  EXPECT_EQ(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"), R"({"payload":{"notes":"Cliente avisado"}})");
  EXPECT_EQ(change("title_note", id, std::nullopt, R"({"notes":"ok"})"), "err:Informe entre 3 e 2000 caracteres.");
  EXPECT_EQ(change("title_note", new_record_id(), std::nullopt, R"({"notes":"abc"})"),
            "err:Registro financeiro não encontrado.");
}

// Numbers shorter than six digits are padded with zeros; longer ones are kept whole, not cut.
TEST(FinanceDocumentNumbers, AtLeastSixDigits) {
  EXPECT_EQ(finance::document_number(7), "000007");
  EXPECT_EQ(finance::document_number(123456), "123456");
  EXPECT_EQ(finance::document_number(1234567), "1234567");
}

}  // namespace
}  // namespace velno::test
