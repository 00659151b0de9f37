// The frame of change_inventory: identifiers, size cap, repetition, employee, dispatch, the
// event row and the answer.
#include "inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

// The answer when a request id already recorded comes back with a different payload, version or
// employee.
constexpr auto kReused = "Chave de repetição reutilizada com outros campos.";
constexpr auto kEmployeeSentence =
    "Selecione funcionário ativo para registrar. A seleção não constitui autenticação.";

// send wraps an envelope as the input argument of change_inventory and returns the raw answer
// text, which starts with ok: or err:.
class ChangeInventory : public InventoryFixture {
 protected:
  std::string send(const json& envelope) { return call("change_inventory", json{{"input", envelope}}.dump()); }
};

TEST_F(ChangeInventory, TheSameEnvelopeTwiceIsAppliedOnceAndAnsweredWithTheCurrentState) {
  const auto product = add_product("P-1");
  // One stock entry against the product's current version. Its request_id is what makes a second
  // send a repetition.
  const auto movement = envelope("movement_create", product, version_of("inventory_products", product),
                                 {{"kind", "in"}, {"quantity_milli", 2000}, {"notes", "Entrada"}});
  const auto first = send(movement);
  ASSERT_TRUE(first.starts_with("ok:{\"changed_id\":\"" + product + "\",\"workspace\":{")) << first;
  // Keys of the payload and of the envelope in another order: the same command.
  const std::string permuted =
      R"({"input":{"payload":{"notes":"Entrada","quantity_milli":2000,"kind":"in"},"expected_version":)" +
      movement["expected_version"].dump() + R"(,"entity_id":")" + product + R"(","action":"movement_create",)" +
      R"("employee_id":")" + kStockClerk + R"(","request_id":)" + movement["request_id"].dump() + "}}";
  // Stock changes between the two sends. A replay that answered the first send's saved workspace
  // would therefore differ from the load_inventory read below.
  stock(product, 1000);  // the answer is today's state, not the first one's
  // Sent as raw text rather than a json value, so the reordered keys reach the core exactly as
  // written.
  const auto again = call("change_inventory", permuted);
  ASSERT_TRUE(again.starts_with("ok:{\"changed_id\":\"" + product + "\"")) << again;
  EXPECT_EQ(json::parse(again.substr(3))["workspace"], ok("load_inventory", nullptr));
  // Movement count after the replay; a second application would have added a row.
  EXPECT_EQ(number("SELECT count(*) FROM inventory_movements"), 2);
  // Exactly one event carries the request id, however many times it was sent.
  EXPECT_EQ(number("SELECT count(*) FROM inventory_events WHERE request_id='" +
                   movement["request_id"].get<std::string>() + "'"),
            1);

  // Any member changed: refused, nothing applied.
  auto other_payload = movement;
  other_payload["payload"]["quantity_milli"] = 2001;
  auto other_version = movement;
  other_version["expected_version"] = 99;
  auto other_employee = movement;
  // Adds a second, existing employee, so other_employee differs from the original only in who
  // sends it.
  exec(std::string("INSERT INTO employees(id,name) VALUES('0a000000-0000-4000-8000-000000000003','Carla')"));
  other_employee["employee_id"] = "0a000000-0000-4000-8000-000000000003";
  // Each variant keeps the request id but changes one member, and each is refused with kReused.
  for (const auto& changed : {other_payload, other_version, other_employee}) {
    EXPECT_EQ(send(changed), std::string("err:") + kReused);
  }
  // The repetition is answered before the employee is checked.
  exec(std::string("UPDATE employees SET archived_at='2026-02-01T00:00:00.000Z' WHERE id='") + kStockClerk + "'");
  EXPECT_TRUE(send(movement).starts_with("ok:")) << send(movement);
  // No refused or repeated send above added an event.
  EXPECT_EQ(number("SELECT count(*) FROM inventory_events"), 3);
}

TEST_F(ChangeInventory, TheCommandTextIsCappedAt60000BytesBeforeAnythingIsRead) {
  auto command = envelope("product_save", std::nullopt, std::nullopt, {{"x", ""}});
  // Length of the envelope with an empty x, its two quotes included. Adding 60000 - base
  // characters therefore makes the text exactly 60000 bytes.
  const auto base = command.dump().size();  // compact, in declaration order as the core writes it
  // Exactly at the cap: the text is read, and the unknown payload field x is what refuses it.
  command["payload"]["x"] = std::string(60000 - base, 'a');
  // nlohmann orders the envelope's keys alphabetically; the core's text has the same length.
  EXPECT_EQ(send(command), "err:Campos inválidos para a operação de estoque/compras.");
  command["payload"]["x"] = std::string(60001 - base, 'a');
  EXPECT_EQ(send(command), "err:Operação muito grande.");
  // Same character count as the accepted case, but é takes two UTF-8 bytes, making 60001 bytes.
  // The cap counts bytes, not characters.
  command["payload"]["x"] = std::string(60000 - base - 1, 'a') + "é";  // two bytes
  EXPECT_EQ(send(command), "err:Operação muito grande.");
  // None of the three sends wrote an event.
  EXPECT_EQ(number("SELECT count(*) FROM inventory_events"), 0);
}

TEST_F(ChangeInventory, TheFramesChecksComeInTheirOrder) {
  const auto product = add_product("P-1");
  const json payload = {{"kind", "in"}, {"quantity_milli", 1000}, {"notes", "Entrada"}};
  auto bad_request = envelope("movement_create", product, 2, payload);
  bad_request["request_id"] = "r-1";
  auto bad_employee = envelope("movement_create", product, 2, payload);
  bad_employee["employee_id"] = "e1";
  // A short id that is not a UUID. It is refused as an identifier before the action reads it.
  auto bad_entity = envelope("movement_create", "p-1", 2, payload);
  // An archived employee with an unknown action. The employee sentence expected below shows the
  // employee is checked before the action is dispatched.
  auto archived = envelope("no_such_action", product, 2, payload);
  archived["employee_id"] = kArchivedStockClerk;
  auto unknown_employee = envelope("movement_create", product, 2, payload);
  // Well formed but naming no employee, and answered the same way as an archived one.
  unknown_employee["employee_id"] = "0a000000-0000-4000-8000-0000000000ff";
  const std::pair<json, std::string> rows[] = {
      {bad_request, "Identificador inválido."},
      {bad_employee, "Identificador inválido."},
      {bad_entity, "Identificador inválido."},
      {archived, kEmployeeSentence},
      {unknown_employee, kEmployeeSentence},
      {envelope("Product_save", std::nullopt, std::nullopt, payload), "Operação de estoque/compras desconhecida."},
      {envelope("movement_create", std::nullopt, 2, "malformed"), "Selecione o produto."},
      {envelope("product_archive", std::nullopt, 2, {{"archived", true}}), "Informe o cadastro."},
      {envelope("supplier_archive", std::nullopt, 2, {{"archived", true}}), "Informe o cadastro."},
      {envelope("reservation_create", std::nullopt, 2, "malformed"), "Informe produto ou reserva."},
      {envelope("reservation_consume", std::nullopt, 2, "malformed"), "Informe produto ou reserva."},
      {envelope("purchase_status", std::nullopt, 1, {{"status", "ordered"}, {"notes", "Confirmar"}}),
       "Registro não encontrado."},
      {envelope("purchase_receive", std::nullopt, 1, {{"notes", "Receber"}, {"items", json::array()}}),
       "Registro não encontrado."},
      {envelope("movement_reverse", std::nullopt, 1, {{"notes", "Estornar"}}), "Registro não encontrado."},
      {envelope("product_save", "0e000000-0000-4000-8000-000000000009", 1,
                {{"sku", "N"}, {"name", "Novo"}, {"unit", "unit"}, {"minimum_milli", 0}}),
       "Registro não encontrado."},
      {envelope("movement_create", product, 7, payload), "Registro alterado. Atualize a ficha antes de salvar."},
      {envelope("movement_create", product, std::nullopt, payload),
       "Registro alterado. Atualize a ficha antes de salvar."},
  };
  // Every row is refused with err: and its sentence.
  for (const auto& [command, sentence] : rows) EXPECT_EQ(send(command), "err:" + sentence) << command;
  EXPECT_EQ(number("SELECT count(*) FROM inventory_events"), 1);  // the product's creation
  // No refused row raised the product's version.
  EXPECT_EQ(version_of("inventory_products", product), 1);
}

TEST_F(ChangeInventory, AnAppliedChangeWritesOneEventAndAnswersTheWorkspaceReadInside) {
  // Creates a new product, so there is no entity id and no expected version.
  const auto created = change("product_save", std::nullopt, std::nullopt,
                              {{"name", "Filtro"}, {"sku", "F-1"}, {"unit", "unit"}, {"minimum_milli", 0}});
  ASSERT_TRUE(created.is_object()) << created;
  const auto id = created["changed_id"].get<std::string>();
  // A generated id is 36 characters long, with lower-case hex only.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id.find_first_of("ABCDEF"), std::string::npos);
  EXPECT_EQ(created["workspace"], ok("load_inventory", json::object()));
  EXPECT_EQ(created["workspace"]["products"][0]["id"], id);
  // Joins the event's columns with | so that one comparison checks the stored command text
  // together with its derived columns.
  const auto event = scalar("SELECT command||'|'||entity_id||'|'||action||'|'||employee_id||'|'||employee_name "
                            "FROM inventory_events");
  EXPECT_EQ(event, R"({"request_id":"0d000000-0000-4000-8000-000000000001","employee_id":")" +
                       std::string(kStockClerk) +
                       R"(","action":"product_save","entity_id":null,"expected_version":null,"payload":)"
                       R"({"minimum_milli":0,"name":"Filtro","sku":"F-1","unit":"unit"}}|)" +
                       id + "|product_save|" + kStockClerk + "|Ana Souza");
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events"));
  EXPECT_EQ(detail["payload"], (json{{"minimum_milli", 0}, {"name", "Filtro"}, {"sku", "F-1"}, {"unit", "unit"}}));
  // A creation stores no before state; the edit below stores both before and after.
  EXPECT_FALSE(detail.contains("before"));
  EXPECT_EQ(detail["after"]["id"], id);
  EXPECT_EQ(detail["after"]["version"], 1);

  // An edit answers the entity id exactly as sent.
  const auto edited = change("product_save", id, 1, {{"name", "Filtro de ar"}, {"sku", "F-1"}, {"unit", "unit"},
                                                     {"minimum_milli", 0}});
  ASSERT_TRUE(edited.is_object()) << edited;
  // For an edit, changed_id is the entity id taken from the envelope.
  EXPECT_EQ(edited["changed_id"], id);
  // The newest event by sequence, which is the edit's.
  const auto edit_detail = json::parse(scalar("SELECT detail FROM inventory_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(edit_detail["before"]["name"], "Filtro");
  EXPECT_EQ(edit_detail["after"]["name"], "Filtro de ar");
  // The edit that expected version 1 leaves the product at version 2.
  EXPECT_EQ(edit_detail["after"]["version"], 2);
}

}  // namespace
}  // namespace velno::test
