// `create_service_order` through the real dispatcher: checks and their order, numbering,
// repetition, orders from an approved revision and the identity they freeze.
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

class CreateOrder : public OrderCommands {
 protected:
  // The `inspection_id` becomes kInspection only for ids::kRevision and null for any other
  // revision. Comparing through string_view compares the text, not the pointers.
  json revision_input(int request, const char* revision = ids::kRevision) {
    auto input = create_input(request);
    input["source_revision_id"] = revision;
    input["inspection_id"] = std::string_view(revision) == ids::kRevision ? json(ids::kInspection) : json(nullptr);
    input["employee_id"] = ids::kEmployee;
    return input;
  }
};

// Each row starts from a valid create_input(1) and breaks one member, so the expected sentence
// shows which check fires for that value.
TEST_F(CreateOrder, InputChecksComeFirstAndWriteNothing) {
  struct Row {
    const char* member;
    json value;
    const char* sentence;
  } rows[] = {
      {"request_id", "r-1", "Identificador inválido."},
      {"customer_id", "{not-a-uuid}", "Identificador inválido."},
      {"vehicle_id", "", "Identificador inválido."},
      {"notes", std::string(4001, 'a'), "Informe entre 0 e 4000 caracteres."},
      // The column counts line breaks the text check leaves aside.
      {"notes", std::string(4000, 'a') + "\n", "Informe entre 0 e 4000 caracteres."},
      {"notes", std::string("a\0b", 3), "Informe entre 0 e 4000 caracteres."},
      {"due_date", "2026-02-30", "Data inválida."},
      {"due_date", "2026-2-09", "Data inválida."},
      {"source_revision_id", "rev", "Identificador inválido."},
      {"source_revision_id", numbered_id(66, 9), "Orçamento não encontrado."},
      {"employee_id", ids::kArchivedEmployee, "Selecione funcionário ativo. A seleção não constitui autenticação."},
      {"employee_id", "x", "Identificador inválido."},
      {"inspection_id", "x", "Identificador inválido."},
      {"inspection_id", numbered_id(44, 1), "Vistoria deve pertencer ao mesmo veículo."},
      {"vehicle_id", ids::kOtherVehicle, "Veículo ativo deve pertencer ao cliente selecionado."},
      {"customer_id", numbered_id(11, 1), "Cliente ativo não encontrado."},
  };
  // Every row reuses the request id of create_input(1). That works only because no refusal writes
  // anything, which the two counts below confirm.
  for (const auto& row : rows) {
    auto input = create_input(1);
    input[row.member] = row.value;
    EXPECT_EQ(refusal("create_service_order", input), row.sentence) << row.member << " " << row.value.dump();
  }
  EXPECT_EQ(count("service_orders"), "0");
  EXPECT_EQ(count("service_order_events"), "0");
  // An empty due date and notes of exactly 4000 characters are accepted.
  auto input = create_input(1);
  // These sit at the accepting side of the edges refused above: the 4001-character notes and the
  // impossible or unpadded dates.
  input["due_date"] = "";
  input["notes"] = std::string(4000, 'a');
  EXPECT_EQ(answer("create_service_order", input)["notes"].get<std::string>().size(), 4000u);
}

// Cancelling order 1 does not free its number, and order 2 moved to "open" still counts, so each
// new number is one above the highest so far (1, 2, 3).
TEST_F(CreateOrder, NumbersFollowTheHighestAndCancelledOrdersCount) {
  const auto first = create_order(1);
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["status"], "draft");
  EXPECT_EQ(first["version"], 1);
  put_order_in(first["id"], "cancelled");
  EXPECT_EQ(create_order(2)["number"], 2);
  exec("UPDATE service_orders SET status='open' WHERE number=2");
  EXPECT_EQ(create_order(3)["number"], 3);
}

TEST_F(CreateOrder, ARepeatedRequestAnswersTheFirstOrderAndWritesNothing) {
  const auto first = create_order(1);
  change(first["id"], "note", {{"notes", "anotação"}});
  // The same fields in another member order, spacing and escapes, and a null for an absent id.
  const std::string same = R"({"input":{ "notes":"Barulho ao frear", "employee_id":null, "due_date":"2026-04-10",)"
                           R"("vehicle_id":")" + std::string(ids::kVehicle) + R"(","customer_id":")" + ids::kCustomer +
                           R"(","request_id":")" + numbered_id(1, 1) + R"("}})";
  // The raw text goes to the dispatcher as written, so a different member order, spacing and a
  // null employee still match the first request's fields. The answer is the stored order, not a
  // new one.
  const auto repeated = call("create_service_order", same);
  ASSERT_TRUE(repeated.starts_with("ok:")) << repeated;
  const auto document = json::parse(repeated.substr(3));
  EXPECT_EQ(document["id"], first["id"]);
  EXPECT_EQ(document["version"], 2);  // the order as it stands now
  EXPECT_EQ(count("service_orders"), "1");
  EXPECT_EQ(count("service_order_events"), "2");

  // Same request id as the first order but different notes, so it is refused instead of answered.
  auto other = create_input(1);
  other["notes"] = "Outro texto";
  EXPECT_EQ(refusal("create_service_order", other), "Chave de repetição reutilizada com outros campos.");
  // A request id already used by a change's event passes the order check and fails on the event.
  auto reused = create_input(5);
  // This takes the request id of the note's event.
  reused["request_id"] = scalar("SELECT request_id FROM service_order_events WHERE action='note'");
  EXPECT_EQ(refusal("create_service_order", reused), "Já existe um cadastro com esse documento ou placa.");
  EXPECT_EQ(count("service_orders"), "1");
}

// The customer, vehicle, inspection and workshop come from the register rows at creation. Any
// later archiving leaves this identity unchanged.
TEST_F(CreateOrder, AStandaloneOrderFreezesItsIdentityFromTheRegisters) {
  auto input = create_input(1);
  input["inspection_id"] = ids::kInspection;
  input["employee_id"] = ids::kOtherEmployee;
  const auto order = answer("create_service_order", input);
  EXPECT_EQ(order["source_revision_id"], nullptr);
  EXPECT_EQ(order["source_snapshot"], nullptr);
  // The name belongs to ids::kOtherEmployee, which the input sets above.
  EXPECT_EQ(order["employee_name"], "Bruno Lima");
  EXPECT_EQ(order["identity"].dump(),
            R"({"customer":{"address":"Rua A, 1","document":"","email":"maria@example.com","id":")" +
                std::string(ids::kCustomer) +
                R"(","name":"Maria Souza","phone":"11 99999-0000"},"inspection":{"id":")" + ids::kInspection +
                R"(","inspected_at":"2026-03-02T09:30:00-03:00","number":1,"responsible":"Ana Souza"},)"
                R"("vehicle":{"brand":"Fiat","color":"Prata","id":")" +
                ids::kVehicle +
                R"(","model":"Uno","plate":"ABC1D23","year":2012},"workshop":{"address":"","email":"","logo":null,)"
                R"("name":"Minha oficina","phone":""}})");
  EXPECT_EQ(order["tasks"], json::array());
  ASSERT_EQ(order["events"].size(), 1u);
  EXPECT_EQ(order["events"][0]["action"], "created");
  EXPECT_EQ(order["events"][0]["detail"].dump(), R"({"notes":"Barulho ao frear","source_revision_id":null})");
  // The event's command and the order's request_payload hold the same text, and its members come
  // in a fixed order rather than the input's.
  EXPECT_EQ(scalar("SELECT command FROM service_order_events"), scalar("SELECT request_payload FROM service_orders"));
  EXPECT_EQ(scalar("SELECT request_payload FROM service_orders"),
            R"({"request_id":")" + numbered_id(1, 1) + R"(","source_revision_id":null,"customer_id":")" +
                ids::kCustomer + R"(","vehicle_id":")" + ids::kVehicle + R"(","employee_id":")" + ids::kOtherEmployee +
                R"(","inspection_id":")" + ids::kInspection + R"(","due_date":"2026-04-10","notes":"Barulho ao frear"})");
  // An archived customer can no longer open orders; the frozen identity stays.
  exec("UPDATE vehicles SET archived_at='2026-01-01T00:00:00.000Z'");
  // The vehicles are archived first, then the customer, so the new request fails on the customer
  // check.
  exec("UPDATE customers SET archived_at='2026-01-01T00:00:00.000Z' WHERE id='" + std::string(ids::kCustomer) + "'");
  EXPECT_EQ(refusal("create_service_order", create_input(2)), "Cliente ativo não encontrado.");
  // The stored identity still shows the customer as registered before the archiving.
  EXPECT_EQ(answer("get_service_order", {{"id", order["id"]}})["identity"], order["identity"]);
}

// The revision's items become tasks and materials in item order. Items 1, 4 and 5 become tasks,
// and item 3 becomes the second material.
TEST_F(CreateOrder, AnApprovedRevisionBecomesTasksAndMaterialsInItemOrder) {
  const auto order = answer("create_service_order", revision_input(1));
  EXPECT_EQ(order["number"], 1);
  EXPECT_EQ(order["source_revision_id"], ids::kRevision);
  EXPECT_EQ(order["source_snapshot"]["estimate_id"], ids::kEstimate);
  EXPECT_EQ(order["source_snapshot"]["number"], 42);
  EXPECT_EQ(order["source_snapshot"]["revision"], 1);
  EXPECT_EQ(order["source_snapshot"]["snapshot"]["totals"]["total"], 45000);
  EXPECT_EQ(order["identity"]["customer"]["name"], "Maria (orçamento)");  // the revision's own identity

  const auto& tasks = order["tasks"];
  ASSERT_EQ(tasks.size(), 3u);
  const char* expected_tasks[][3] = {{"Troca de pastilhas", "labor", "eixo dianteiro"},
                                     {"Polimento dos faróis", "custom", ""},
                                     {"Sangria do sistema", "labor", ""}};
  const int task_items[] = {1, 4, 5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tasks[i]["description"], expected_tasks[i][0]);
    EXPECT_EQ(tasks[i]["specialty"], expected_tasks[i][1]);
    EXPECT_EQ(tasks[i]["notes"], expected_tasks[i][2]);
    EXPECT_EQ(tasks[i]["source_item_id"], numbered_id(70, task_items[i]));
    EXPECT_EQ(tasks[i]["priority"], "normal");
    EXPECT_EQ(tasks[i]["status"], "pending");
    EXPECT_EQ(tasks[i]["due_date"], "");
    // Each task takes the employee given in revision_input.
    EXPECT_EQ(tasks[i]["employee_id"], ids::kEmployee);
    EXPECT_EQ(tasks[i]["employee_name"], "Ana Souza");
  }
  const auto& materials = order["materials"];
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[0]["description"], "Pastilha de freio");
  EXPECT_EQ(materials[0]["unit"], "unit");
  EXPECT_EQ(materials[0]["quantity_milli"], 2000);
  EXPECT_EQ(materials[1]["description"], "Fluido DOT4");
  EXPECT_EQ(materials[1]["unit"], "liter");
  EXPECT_EQ(materials[1]["status"], "planned");
  EXPECT_EQ(materials[1]["source_item_id"], numbered_id(70, 3));
  EXPECT_EQ(order["events"][0]["detail"]["source_revision_id"], ids::kRevision);
  // The finance reference equals the snapshot's total of 45000, and nothing has been billed yet.
  EXPECT_EQ(order["finance"]["status"], "unbilled");
  EXPECT_EQ(order["finance"]["reference_cents"], 45000);
}

// `foreign` and `without_inspection` are built once and sent twice: first refused, then answered
// with the order once the revision has one.
TEST_F(CreateOrder, ARevisionWithAnOrderAnswersItBeforeTheLinksAreCompared) {
  // Before the revision has an order, other links are refused.
  auto foreign = revision_input(3);
  foreign["customer_id"] = ids::kOtherCustomer;
  foreign["vehicle_id"] = ids::kOtherVehicle;
  auto without_inspection = revision_input(4);
  without_inspection["inspection_id"] = nullptr;
  EXPECT_EQ(refusal("create_service_order", foreign), "Vínculos devem corresponder à revisão aprovada.");
  EXPECT_EQ(refusal("create_service_order", without_inspection), "Vínculos devem corresponder à revisão aprovada.");
  EXPECT_EQ(count("service_orders"), "0");

  // This is the first order from the approved revision. Every later request naming it returns this
  // same order.
  const auto first = answer("create_service_order", revision_input(1));
  // Once it has one, every other request for it answers that order: other key, notes or links.
  auto again = revision_input(2);
  again["notes"] = "Outra anotação";
  EXPECT_EQ(answer("create_service_order", again)["id"], first["id"]);
  EXPECT_EQ(answer("create_service_order", foreign)["id"], first["id"]);
  EXPECT_EQ(answer("create_service_order", without_inspection)["id"], first["id"]);
  // A revision that is not approved is refused before that.
  EXPECT_EQ(refusal("create_service_order", revision_input(5, ids::kIssuedRevision)),
            "Selecione a revisão efetivamente aprovada.");
  // After all those answers there is still one order and one event, so answering the existing
  // order writes nothing.
  EXPECT_EQ(count("service_orders"), "1");
  EXPECT_EQ(count("service_order_events"), "1");
}

// kBareRevision's snapshot carries no identity, so the customer and vehicle come from the
// registers.
TEST_F(CreateOrder, ARevisionSnapshotWithoutIdentityTakesTheRegisters) {
  const auto order = answer("create_service_order", revision_input(1, ids::kBareRevision));
  EXPECT_EQ(order["identity"]["customer"]["name"], "Maria Souza");
  EXPECT_EQ(order["identity"]["vehicle"]["plate"], "ABC1D23");
  // The first three characters of the answer, "ok:", are dropped before parsing. The list shows
  // the vehicle as brand and model, here "Fiat Uno".
  const auto list = json::parse(call("list_service_orders").substr(3));
  EXPECT_EQ(list[0]["customer"], "Maria Souza");
  EXPECT_EQ(list[0]["vehicle"], "Fiat Uno");
}

}  // namespace
}  // namespace velno::test
