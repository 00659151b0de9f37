// Charging a service order through `change_finance`: the outcome for each kind of order and
// title found, the order of the refusals, the frozen commercial terms, and a charge paid.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "finance/finance_world.hpp"

namespace velno::test {
namespace {

// Fixture helpers that send order_charge commands and read the resulting titles, links and events
// back as text.
class OrderCharge : public FinanceWorld {
 protected:
  // The default authorization is complete and valid at 35000 cents, dated now. update() replaces
  // only the given members, so each refusal case changes a single field.
  nlohmann::json authorization(const nlohmann::json& members = nlohmann::json::object()) {
    nlohmann::json value{{"amount_cents", 35000},          {"representative", "Carlos Dias"},
                         {"channel", "whatsapp"},          {"occurred_at", local_now()},
                         {"reference", "Mensagem de 10h"}, {"notes", "Troca de embreagem aprovada"}};
    value.update(members);
    return value;
  }
  // A charge of `order` at the order's version as given (none included), or at its current one.
  std::string charge_at(const std::string& order, const nlohmann::json& members, std::optional<std::int64_t> version) {
    // The base payload carries a due date, notes and confirmed=true. Members override these or add
    // authorization; a null value turns a member into JSON null.
    nlohmann::json payload{{"due_date", "2030-05-10"}, {"notes", "Cobrança da OS"}, {"confirmed", true}};
    payload.update(members);
    // The result is compared as text: refusals come back prefixed with "err:", and applied()
    // extracts the id of a success.
    return change("order_charge", order, version, payload.dump());
  }
  std::string charge(const std::string& order, const nlohmann::json& members = nlohmann::json::object()) {
    // Reading the order's current version here lets the version check pass, unlike charge_at
    // called with a stale or absent version.
    return charge_at(order, members, version("service_orders", order));
  }
  // Only a link whose title is not cancelled counts. After a cancellation and a new charge, this
  // returns the new title.
  std::string title_of(const std::string& order) {
    return scalar("SELECT l.title_id FROM finance_order_links l JOIN finance_titles t ON t.id=l.title_id WHERE "
                  "l.order_id='" + order + "' AND t.cancelled_at IS NULL");
  }
  // The name is pasted into the SELECT, so it can be an expression joining several columns with
  // '|' into one comparable string.
  std::string column(const std::string& title, const std::string& name) {
    return scalar("SELECT " + name + " FROM finance_titles WHERE id='" + title + "'");
  }
  // The event with the highest sequence is the most recent one written.
  nlohmann::json last_detail() {
    return nlohmann::json::parse(scalar("SELECT detail FROM finance_events ORDER BY sequence DESC LIMIT 1"));
  }
};

// With an approved revision the amount comes from the revision. An explicit authorization is
// refused, and so are a null or impossible due date. None of these refusals writes an event.
TEST_F(OrderCharge, AnOrderFromAnEstimateIsChargedItsApprovedTotalOnce) {
  const auto revision = add_approved_revision(42, 1, "35000");
  const auto order = add_order(17, "open", revision, 35000);
  EXPECT_EQ(charge(order, {{"authorization", authorization()}}),
            "err:Use o valor da revisão aprovada. Adicionais exigem nova autorização comercial em orçamento próprio.");
  EXPECT_EQ(charge(order, {{"due_date", nullptr}}), "err:Informe o vencimento da nova cobrança.");
  EXPECT_EQ(charge(order, {{"due_date", "2030-02-30"}}), "err:Data financeira inválida.");
  EXPECT_EQ(events(), 0);

  const auto title = applied(charge(order));
  EXPECT_EQ(title_of(order), title);
  // The number 17 is shown zero-padded as "OS 000017". The source is the revision's estimate id,
  // and the party comes from the order's customer.
  EXPECT_EQ(column(title, "direction||'|'||category||'|'||description||'|'||amount_cents||'|'||due_date||'|'||"
                          "party_kind||'|'||customer_id||'|'||party_name||'|'||source_kind||'|'||source_id||'|'||notes"),
            std::string("receivable|Serviços|OS 000017|35000|2030-05-10|customer|") + kCustomer +
                "|Maria Cliente|estimate|" + revision.estimate_id + "|Cobrança da OS");
  const auto detail = last_detail();
  EXPECT_EQ(detail["after"], (nlohmann::json{{"already_linked", false}, {"order_id", order}, {"reused", false},
                                             {"title_id", title}}));
  EXPECT_EQ(scalar("SELECT entity_id||'|'||action FROM finance_events"), title + "|order_charge");
  const auto snapshot = nlohmann::json::parse(scalar("SELECT commercial_snapshot FROM finance_order_links"));
  EXPECT_EQ(snapshot["amount_cents"], 35000);
  EXPECT_EQ(snapshot["number"], 17);
  EXPECT_EQ(snapshot["revision_id"], revision.revision_id);
  EXPECT_TRUE(snapshot["authorization"].is_null());
  EXPECT_EQ(snapshot["approved_source"]["source_id"], revision.estimate_id);
  EXPECT_EQ(snapshot["identity"]["customer"]["name"], "Maria Cliente");
  // The link stores the revision id. The comparison with the only event's id yields SQLite's 1, so
  // the link points at the charge's own event.
  EXPECT_EQ(scalar("SELECT revision_id||'|'||(event_id=(SELECT id FROM finance_events)) FROM finance_order_links"),
            revision.revision_id + "|1");

  // The same payload under a new request id finds the link in place: nothing written at all.
  const auto state = ledger_state();
  EXPECT_EQ(applied(charge(order)), title);
  EXPECT_EQ(ledger_state(), state);
  // The title takes payments as any other; the order is then paid.
  const auto account = open_account("Banco", 0);
  // Paying the full 35000 through an account settles the linked title like any other.
  ASSERT_EQ(applied(pay(title, account, 35000)), title);
  EXPECT_EQ(paid(title), 35000);
}

// An estimate title that already exists, is live, is made for this revision and has the order's
// amount is reused rather than created. Its due date and description stay as they were, and only
// one title exists afterwards.
TEST_F(OrderCharge, ALiveEstimateTitleOfTheSameRevisionAndAmountIsLinked) {
  const auto revision = add_approved_revision(42, 1, "35000");
  const auto order = add_order(17, "in_progress", revision, 35000);
  const auto existing = applied(change(
      "title_create", std::nullopt, std::nullopt,
      nlohmann::json{{"direction", "receivable"}, {"description", "Orçamento 42"}, {"amount_cents", 35000},
                     {"due_date", "2030-01-31"}, {"party_kind", "customer"}, {"party_id", kCustomer},
                     {"party_name", ""}, {"source_kind", "estimate"}, {"source_id", revision.revision_id},
                     {"notes", ""}}
          .dump()));
  EXPECT_EQ(applied(charge(order, {{"due_date", "nem é data"}})), existing);  // the due date is not read
  EXPECT_EQ(title_of(order), existing);
  EXPECT_EQ(last_detail()["after"]["reused"], true);
  EXPECT_EQ(column(existing, "due_date||'|'||description"), "2030-01-31|Orçamento 42");
  EXPECT_EQ(number("SELECT count(*) FROM finance_titles"), 1);
}

// The existing title belongs to revision 1 at 30000 while the order is on revision 2 at 35000. The
// charge is refused, and ledger_state() shows nothing was written.
TEST_F(OrderCharge, ATitleOfAnotherRevisionIsNeitherLinkedNorDuplicated) {
  const auto first = add_approved_revision(42, 1, "30000");
  applied(change("title_create", std::nullopt, std::nullopt,
                 nlohmann::json{{"direction", "receivable"}, {"description", "Orçamento 42"}, {"amount_cents", 30000},
                                {"due_date", "2030-01-31"}, {"party_kind", "customer"}, {"party_id", kCustomer},
                                {"party_name", ""}, {"source_kind", "estimate"}, {"source_id", first.revision_id},
                                {"notes", ""}}
                     .dump()));
  const auto second = add_approved_revision(42, 2, "35000");
  const auto order = add_order(18, "open", second, 35000);
  const auto state = ledger_state();
  EXPECT_EQ(charge(order), "err:Já existe cobrança de outra revisão ou valor divergente. Consulte o título e resolva "
                           "a autorização comercial; nenhuma cobrança nova foi criada.");
  EXPECT_EQ(ledger_state(), state);
}

// The order is created without a revision, so it has no commercial value and needs an explicit
// authorization. Each refusal below changes one field of an otherwise valid authorization.
TEST_F(OrderCharge, AStandaloneOrderNeedsAnAuthorizationThatIsThenFrozen) {
  const auto order = add_order(1234567, "completed");
  EXPECT_EQ(charge(order), "err:OS sem valor comercial definido. Registre autorização explícita do cliente; nenhuma "
                           "cobrança foi criada.");
  const auto state = ledger_state();
  const struct {
    nlohmann::json members;
    const char* sentence;
  } refused[] = {
      {{{"amount_cents", 0}}, "Valor deve ser positivo e estar dentro do limite permitido."},
      {{{"amount_cents", 9'000'000'000'001}}, "Valor deve ser positivo e estar dentro do limite permitido."},
      {{{"representative", "C"}}, "Informe entre 2 e 120 caracteres."},
      {{{"representative", std::string(120, 'c') + "\t"}}, "Informe entre 2 e 120 caracteres."},
      {{{"reference", std::string(161, 'r')}}, "Informe entre 0 e 160 caracteres."},
      {{{"notes", "ok"}}, "Informe entre 3 e 2000 caracteres."},
      {{{"occurred_at", "2026-01-01T10:00:00"}}, "Informe data/hora efetiva com fuso horário."},
      {{{"occurred_at", "2099-01-01T10:00:00Z"}},
       "Data/hora efetiva inválida, futura ou incompatível com o dia/fuso deste computador."},
      {{{"channel", "Phone"}}, "Meio de autorização inválido."},
      {{{"channel", "fax"}}, "Meio de autorização inválido."},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(charge(order, {{"authorization", authorization(r.members)}}), std::string("err:") + r.sentence)
        << r.members.dump();
  }
  EXPECT_EQ(ledger_state(), state);

  // The trailing space is within the limits and is kept as received, so the frozen snapshot
  // differs from the default authorization.
  const auto given = authorization({{"reference", "Mensagem de 10h "}});
  const auto title = applied(charge(order, {{"authorization", given}}));
  // Seven digits exceed the padding, so the number appears whole. "11" is two SQLite trues: a
  // manual title has neither source_id nor source_snapshot.
  EXPECT_EQ(column(title, "description||'|'||amount_cents||'|'||source_kind||'|'||party_name||'|'||"
                          "(source_id IS NULL)||(source_snapshot IS NULL)"),
            "OS 1234567|35000|manual|Maria Cliente|11");
  const auto snapshot = nlohmann::json::parse(scalar("SELECT commercial_snapshot FROM finance_order_links"));
  EXPECT_EQ(snapshot["authorization"], given);  // exactly as received, untrimmed
  EXPECT_TRUE(snapshot["revision_id"].is_null());
  EXPECT_TRUE(snapshot["approved_source"].is_null());
  EXPECT_EQ(scalar("SELECT quote(revision_id) FROM finance_order_links"), "NULL");

  // Again: with the same authorization or none nothing is written; with another one, refused.
  const auto linked = ledger_state();
  // The same authorization, or none, returns the existing title without writing. The default
  // reference lacks the trailing space and so counts as a different authorization.
  EXPECT_EQ(applied(charge(order, {{"authorization", given}})), title);
  EXPECT_EQ(applied(charge(order)), title);
  EXPECT_EQ(ledger_state(), linked);
  EXPECT_EQ(charge(order, {{"authorization", authorization({{"reference", "Mensagem de 10h"}})}}),
            "err:A OS já possui cobrança autorizada diferente. Consulte a cobrança existente.");
  // Once its title is cancelled the order is charged anew: a new title and a new link.
  ASSERT_EQ(applied(change("title_cancel", title, version("finance_titles", title), R"({"notes":"Valor revisto"})")),
            title);
  const auto renewed = applied(charge(order, {{"authorization", authorization({{"amount_cents", 30000}})}}));
  EXPECT_NE(renewed, title);
  EXPECT_EQ(title_of(order), renewed);
  // The renewed title takes the next number, 2, with the new 30000 amount. The order then has two
  // links, one per title.
  EXPECT_EQ(column(renewed, "number||'|'||amount_cents"), "2|30000");
  EXPECT_EQ(number("SELECT count(*) FROM finance_order_links WHERE order_id='" + order + "'"), 2);
}

// Each call would also fail later checks, so the expected sentence shows which check runs first.
// For example, notes "ab" with confirmed=false reports the notes, not the confirmation.
TEST_F(OrderCharge, RefusalsInTheirOrder) {
  const auto order = add_order(5, "open");
  const auto draft = add_order(6, "draft");
  const auto cancelled = add_order(7, "cancelled");
  const auto nameless = add_order(8, "open", std::nullopt, 0, "  ");
  const auto state = ledger_state();
  const auto with_authorization = nlohmann::json{{"authorization", authorization()}};
  EXPECT_EQ(charge(order, {{"notes", "ab"}, {"confirmed", false}}), "err:Informe entre 3 e 2000 caracteres.");
  // 2000 characters plus a trailing space make 2001, so the notes are measured whole.
  EXPECT_EQ(charge(order, {{"notes", std::string(2000, 'n') + " "}}), "err:Informe entre 3 e 2000 caracteres.");
  EXPECT_EQ(charge(order, {{"confirmed", false}, {"authorization", authorization()}}),
            "err:Confirme explicitamente a geração ou vínculo da cobrança.");
  // With no order id the selection is refused before any version or lookup.
  EXPECT_EQ(change("order_charge", std::nullopt, 1, R"({"notes":"Cobrança","confirmed":true})"), "err:Selecione a OS.");
  // An unknown order is reported as not found even with version 1 supplied.
  EXPECT_EQ(charge_at(new_record_id(), with_authorization, 1), "err:OS não encontrada.");
  // A missing version and a version that does not match are both refused as stale.
  EXPECT_EQ(charge_at(order, with_authorization, std::nullopt),
            "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(charge_at(order, with_authorization, 0), "err:Registro financeiro alterado. Atualize antes de confirmar.");
  EXPECT_EQ(charge(cancelled, with_authorization),
            "err:OS cancelada: consulte o financeiro existente; nova cobrança exige resolução comercial.");
  EXPECT_EQ(charge(draft, with_authorization), "err:Abra a OS avulsa antes de autorizar sua cobrança.");
  EXPECT_EQ(charge(nameless, with_authorization), "err:Identidade comercial da OS inválida.");
  // A top-level amount_cents, or a confirmed that is the string "true", gets the generic
  // invalid-fields sentence.
  EXPECT_EQ(charge(order, {{"amount_cents", 1}}), "err:Campos financeiros inválidos.");
  EXPECT_EQ(charge(order, {{"confirmed", "true"}}), "err:Campos financeiros inválidos.");
  // Not one of the refusals above changed the ledger.
  EXPECT_EQ(ledger_state(), state);
}

}  // namespace
}  // namespace velno::test
