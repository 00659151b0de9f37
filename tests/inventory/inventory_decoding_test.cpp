// Decoding of the inventory commands' inputs (by the bridge, with the reader's texts) and of the
// actions' payloads (by the actions, with their one sentence).
#include "inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

// The one sentence every action answers when its payload fails strict decoding, whatever the shape
// fault.
constexpr auto kInvalidPayload = "Campos inválidos para a operação de estoque/compras.";

class InventoryDecoding : public InventoryFixture {};

// The bridge decodes the input before any action runs. It reads objects and also positional arrays
// of exactly six envelope members. It refuses floats even when integral (3.0, 1e3 read as 1000.0).
// It refuses 9223372036854775808, one past the largest i64, as out of range. It reads
// 18446744073709551616, past the largest u64, as a float.
TEST_F(InventoryDecoding, CommandInputsAreRefusedByTheBridgeWithTheReadersText) {
  // The member names in the order the reader lists them in an unknown-field message.
  const std::string envelope_fields =
      "`request_id`, `employee_id`, `action`, `entity_id`, `expected_version`, `payload`";
  // A prefix of three valid members. Rows append the rest so that exactly one thing is wrong.
  const std::string valid = R"("request_id":"0d000000-0000-4000-8000-000000000001","employee_id":")" +
                            std::string(kStockClerk) + R"(","action":"product_archive",)";
  struct Row {
    const char* command;
    std::string args;
    std::string message;
  } rows[] = {
      {"change_inventory", "", "command change_inventory missing required key input"},
      {"change_inventory", R"({"input":null})", "invalid type: null, expected struct InventoryCommand"},
      {"change_inventory", R"({"input":"x"})", "invalid type: string \"x\", expected struct InventoryCommand"},
      {"change_inventory", R"({"input":{}})", "missing field `request_id`"},
      {"change_inventory", "{\"input\":{" + valid + R"("entity_id":null}})", "missing field `payload`"},
      {"change_inventory", "{\"input\":{" + valid + R"("payload":{},"id":1}})",
       "unknown field `id`, expected one of " + envelope_fields},
      {"change_inventory", "{\"input\":{" + valid + R"("payload":{},"expected_version":3.0}})",
       "invalid type: floating point `3.0`, expected i64"},
      {"change_inventory", "{\"input\":{" + valid + R"("payload":{},"expected_version":1e3}})",
       "invalid type: floating point `1000.0`, expected i64"},
      {"change_inventory", "{\"input\":{" + valid + R"("payload":{},"expected_version":"3"}})",
       "invalid type: string \"3\", expected i64"},
      {"change_inventory", "{\"input\":{" + valid + R"("payload":{},"expected_version":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"change_inventory", R"({"input":["r","e","product_archive","x",null]})",
       "invalid length 5, expected struct InventoryCommand with 6 elements"},
      {"change_inventory", R"({"input":["r","e","product_archive","x",null,{},1]})",
       "invalid length 7, expected fewer elements in array"},
      {"change_inventory", "{\"input\":{" + valid + R"("payload":{},"Action":"x"}})",
       "unknown field `Action`, expected one of " + envelope_fields},
      {"load_inventory", R"({"input":{"limit":-1}})", "invalid value: integer `-1`, expected u64"},
      {"load_inventory", R"({"input":{"offset":2.5}})", "invalid type: floating point `2.5`, expected u64"},
      {"load_inventory", R"({"input":{"query":null}})", "invalid type: null, expected a string"},
      {"load_inventory", R"({"input":{"order":1}})",
       "unknown field `order`, expected one of `query`, `offset`, `limit`, `reservation_order_id`"},
      {"load_inventory", R"({"input":["",0,0,null,1]})", "invalid length 5, expected fewer elements in array"},
      {"load_inventory", R"({"input":7})", "invalid type: integer `7`, expected struct InventoryRead"},
      {"load_inventory_history", "", "command load_inventory_history missing required key input"},
      {"load_inventory_history", R"({"input":null})", "invalid type: null, expected struct InventoryHistory"},
      {"load_inventory_history", R"({"input":{"limit":18446744073709551616}})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
  };
  // Every message gets the same prefix naming the input argument and the command.
  for (const auto& row : rows) {
    EXPECT_EQ(call(row.command, row.args),
              std::string("err:invalid args `input` for command `") + row.command + "`: " + row.message)
        << row.command << " " << row.args;
  }
  // A refused input never reaches an action, so no event is written.
  EXPECT_EQ(number("SELECT count(*) FROM inventory_events"), 0);
}

TEST_F(InventoryDecoding, ReadsDecodeAbsentNullEmptyObjectAndEmptyArrayAsTheFirstPage) {
  // No arguments at all gives the reference first page.
  const auto first = call("load_inventory", "");
  ASSERT_TRUE(first.starts_with("ok:{\"events\":[]")) << first;
  // Null, an empty object, an empty array and a missing input key all decode to the same default
  // read.
  for (const std::string args : {R"({"input":null})", R"({"input":{}})", R"({"input":[]})", "{}"}) {
    EXPECT_EQ(call("load_inventory", args), first) << args;
  }
  // The positional form with an empty query and zero offset and limit answers the same text as the
  // default.
  EXPECT_EQ(call("load_inventory", R"({"input":["",0,0]})"), first);
  // With no events, history answers an empty list and a total of 0 in every accepted form,
  // positional ones included.
  EXPECT_EQ(call("load_inventory_history", R"({"input":{}})"), R"(ok:{"events":[],"total":0})");
  EXPECT_EQ(call("load_inventory_history", R"({"input":[]})"), R"(ok:{"events":[],"total":0})");
  EXPECT_EQ(call("load_inventory_history", R"({"input":[null,0,200]})"), R"(ok:{"events":[],"total":0})");
}

// Each invalid payload breaks one decoding rule. The faults are a null payload, a null member, a
// float or string where an integer goes, a wrong-case or extra key, a missing member, an array of
// the wrong length, or a bare string. All of them share kInvalidPayload.
TEST_F(InventoryDecoding, ThePayloadOfEachActionDecodesStrictlyAndFailsWithOneSentence) {
  const auto product = add_product("P-1");
  stock(product, 5000);
  const auto supplier = add_supplier("Autopeças Sul");
  struct Row {
    const char* action;
    json payload;
  } invalid[] = {
      {"product_save", nullptr},
      {"product_save", {{"sku", "X"}, {"name", "X"}, {"unit", "unit"}, {"minimum_milli", 0}, {"product_type", nullptr}}},
      {"product_save", {{"sku", "X"}, {"name", "X"}, {"unit", "unit"}, {"minimum_milli", 1.5}}},
      {"product_save", {{"sku", "X"}, {"name", "X"}, {"unit", "unit"}, {"minimum_milli", "5"}}},
      {"product_save", {{"SKU", "X"}, {"name", "X"}, {"unit", "unit"}, {"minimum_milli", 0}}},
      {"product_save", json::array({"X", "X", "unit", 0, "", "", "", "", nullptr})},
      {"supplier_save", {{"name", "Fornecedor"}, {"document", ""}, {"phone", ""}, {"email", ""}, {"address", ""}}},
      {"supplier_save",
       {{"name", "Fornecedor"}, {"document", nullptr}, {"phone", ""}, {"email", ""}, {"address", ""}, {"notes", ""}}},
      {"supplier_archive", {{"archived", "true"}}},
      {"supplier_archive", {{"archived", 1}}},
      {"supplier_archive", {{"archived", false}, {"notes", "x"}}},
      {"supplier_archive", {{"Archived", false}}},
      {"movement_create", {{"kind", "in"}, {"quantity_milli", 1000}}},
      {"movement_create", {{"kind", "in"}, {"quantity_milli", 1000}, {"notes", nullptr}}},
      {"movement_create", {{"kind", "in"}, {"quantity_milli", 2.0}, {"notes", "Entrada"}}},
      {"movement_create", {{"kind", "in"}, {"quantity_milli", "1000"}, {"notes", "Entrada"}}},
      {"movement_create", json::array({"in", 1000, "Entrada"})},
      {"movement_create", json::array({"in", 1000, "Entrada", nullptr, nullptr, nullptr})},
      {"movement_create", "in"},
  };
  // Saves are sent as creations, with no entity or version. Supplier actions target the supplier,
  // and the rest target the product at its current version, so only the payload can fail.
  for (const auto& row : invalid) {
    const std::string_view action = row.action;
    if (action == "product_save" || action == "supplier_save") {
      EXPECT_EQ(refused(action, std::nullopt, std::nullopt, row.payload), kInvalidPayload) << action << row.payload;
    } else if (action.starts_with("supplier")) {
      EXPECT_EQ(refused(action, supplier, version_of("suppliers", supplier), row.payload), kInvalidPayload)
          << action << row.payload;
    } else {
      EXPECT_EQ(refused(action, product, version_of("inventory_products", product), row.payload), kInvalidPayload)
          << action << row.payload;
    }
  }
  // Shapes that decode, and are then judged by the action's rules.
  EXPECT_TRUE(change("movement_create", product, version_of("inventory_products", product),
                     json::array({"out", 1000, "Saída avulsa", nullptr, nullptr}))
                  .is_object());
  // A negative quantity decodes, then fails the action's own quantity rule with that rule's
  // sentence.
  EXPECT_EQ(refused("movement_create", product, version_of("inventory_products", product),
                    {{"kind", "in"}, {"quantity_milli", -3}, {"notes", "Entrada"}}),
            "Quantidade deve ser positiva e ter no máximo três casas decimais.");
  // An explicit null order_id is accepted; the empty notes then fail the length rule.
  EXPECT_EQ(refused("movement_create", product, version_of("inventory_products", product),
                    {{"kind", "in"}, {"quantity_milli", 1000}, {"notes", ""}, {"order_id", nullptr}}),
            "Informe entre 3 e 2000 caracteres.");
  EXPECT_EQ(refused("product_save", std::nullopt, std::nullopt,
                    {{"sku", "X"}, {"name", "X"}, {"unit", "unit"}, {"minimum_milli", -5}}),
            "Unidade ou estoque mínimo inválido.");
  // A one-element array is a complete supplier_archive payload.
  EXPECT_TRUE(change("supplier_archive", supplier, version_of("suppliers", supplier), json::array({true})).is_object());
  // Six empty strings decode positionally, and the name rule then refuses them.
  EXPECT_EQ(refused("supplier_save", std::nullopt, std::nullopt, json::array({"", "", "", "", "", ""})),
            "Nome: informe entre 2 e 120 caracteres.");
}

TEST_F(InventoryDecoding, LinesAndOperationsDecodeByTheSameRules) {
  const auto product = add_product("P-1");
  const auto supplier = add_supplier("Autopeças Sul");
  const json line = {{"product_id", product}, {"quantity_milli", 1000}, {"unit_cost_cents", 100}};
  // One line with an extra id member makes the whole purchase payload undecodable.
  auto with_id = line;
  with_id["id"] = "x";
  EXPECT_EQ(refused("purchase_save", std::nullopt, std::nullopt,
                    {{"supplier_id", supplier}, {"due_date", ""}, {"notes", ""}, {"items", {line, with_id}}}),
            kInvalidPayload);
  // An empty items array decodes, then is refused by the rule of 1 to 100 lines.
  EXPECT_EQ(refused("purchase_save", std::nullopt, std::nullopt,
                    {{"supplier_id", supplier}, {"due_date", ""}, {"notes", ""}, {"items", json::array()}}),
            "Informe entre 1 e 100 itens de compra.");
  // The purchase and its line are both given positionally, in the same member order as the object
  // form above.
  EXPECT_TRUE(change("purchase_save", std::nullopt, std::nullopt,
                     json::array({supplier, "", "", json::array({json::array({product, 1000, 100})})}))
                  .is_object());
  stock(product, 5000);
  const auto reservation = reserve(product, 1000);
  const auto reservation_version = version_of("inventory_reservation_balances", reservation);
  // quantity_milli in a release payload is refused by decoding rather than judged by a rule.
  EXPECT_EQ(refused("reservation_release", reservation, reservation_version,
                    {{"quantity_milli", 1000}, {"notes", "Liberação"}}),
            kInvalidPayload);
  // A well-formed id that names no movement decodes, then is not found.
  EXPECT_EQ(refused("movement_reverse", "0e000000-0000-4000-8000-000000000001", 1, {{"notes", "Estorno"}}),
            "Registro não encontrado.");
  // The extra key differs from notes only in case, and decoding refuses it.
  EXPECT_EQ(refused("reservation_create", product, version_of("inventory_products", product),
                    {{"order_id", kOpenOrder}, {"quantity_milli", 500}, {"notes", "ok"}, {"Notes", "x"}}),
            kInvalidPayload);
  // A Reserve without material decodes with none.
  EXPECT_TRUE(change("reservation_create", product, version_of("inventory_products", product),
                     {{"order_id", kOpenOrder}, {"quantity_milli", 500}, {"notes", "Sem material"}})
                  .is_object());
}

}  // namespace
}  // namespace velno::test
