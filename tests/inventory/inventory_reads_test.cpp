// load_inventory and load_inventory_history: pages, search, the order filter, the events and
// the history of one record.
#include "inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

// Fixture for the read queries, with two helpers that the tests below use to create movements and
// read back their notes.
class InventoryReads : public InventoryFixture {
 protected:
  // Calls load_inventory with the given filters and returns the notes of the returned movements in
  // the order the answer lists them, which is newest first.
  std::vector<std::string> movement_notes(const json& input) {
    std::vector<std::string> notes;
    const auto answer = ok("load_inventory", input);
    for (const auto& row : answer["movements"]) notes.push_back(row["notes"]);
    return notes;
  }
  // Records an "in" movement of quantity milli-units, 1000 by default, against the product's
  // current version. Because ASSERT_TRUE sits in a void helper, a failure returns only from this
  // helper, not from the calling test.
  void move(const std::string& product, std::string_view notes, std::int64_t quantity = 1000) {
    ASSERT_TRUE(change("movement_create", product, version_of("inventory_products", product),
                       {{"kind", "in"}, {"quantity_milli", quantity}, {"notes", notes}})
                    .is_object());
  }
};

// Checks the limit and offset bounds, the default page size, and that totals count every row
// rather than just the page.
TEST_F(InventoryReads, PagesAreBoundedAndCountedWhole) {
  const auto product = add_product("P-1");
  // Creates 60 movements of 1000 each, so the balance reaches 60000. Together with the
  // product_save from add_product, that makes 61 events.
  for (int i = 0; i < 60; ++i) move(product, "Entrada " + std::to_string(i));
  // Each pair is one value just past a bound, paired with the sentence it is refused with. Limit
  // 200, offset 10,000,000 and a 200-character query are the accepted edges. "OS-1" is not
  // accepted as a reservation_order_id.
  const std::pair<json, std::string> refused[] = {
      {{{"limit", 201}}, "Página de estoque inválida."},
      {{{"offset", 10'000'001}}, "Página de estoque inválida."},
      {{{"query", std::string(201, 'q')}}, "Informe entre 0 e 200 caracteres."},
      {{{"reservation_order_id", "OS-1"}}, "Identificador inválido."},
  };
  // Streaming the input names the failing case in the output.
  for (const auto& [input, sentence] : refused) EXPECT_EQ(err("load_inventory", input), sentence) << input;
  EXPECT_EQ(ok("load_inventory", {{"limit", 200}, {"offset", 10'000'000}})["movements"], json::array());
  // The query is 204 characters with its surrounding spaces, yet it is accepted, so the spaces are
  // trimmed before the length check.
  EXPECT_EQ(ok("load_inventory", {{"query", "  " + std::string(200, 'q') + "  "}})["movements_total"], 0);
  // A limit of 0 returns 50 of the 60 rows here, while movements_total still reports all 60.
  const auto first = ok("load_inventory", {{"limit", 0}});
  EXPECT_EQ(first["movements"].size(), 50u);
  EXPECT_EQ(first["movements_total"], 60);
  EXPECT_EQ(first["movements"][0]["notes"], "Entrada 59");  // newest first
  EXPECT_EQ(first["movements"][0]["sku"], "P-1");
  EXPECT_EQ(first["movements"][0]["employee_name"], "Ana Souza");
  EXPECT_TRUE(first["movements"][0]["order_number"].is_null());
  // Offset 55 leaves only 60 - 55 = 5 rows, so a limit of 10 is cut short. The last row is the
  // oldest movement.
  const auto last = ok("load_inventory", {{"offset", 55}, {"limit", 10}});
  ASSERT_EQ(last["movements"].size(), 5u);
  EXPECT_EQ(last["movements"][4]["notes"], "Entrada 0");
  // The ten latest events whatever the search, and the count of all of them.
  const auto searched = ok("load_inventory", {{"query", "nothing matches this"}});
  // The events list ignores the search: a query matching nothing still yields the ten latest of
  // all 61 events.
  EXPECT_EQ(searched["events"].size(), 10u);
  EXPECT_EQ(searched["events_total"], 61);
  EXPECT_EQ(searched["events_recent_only"], true);
  EXPECT_EQ(searched["events"][0]["sequence"], 61);
  // Each event row has exactly seven members.
  EXPECT_EQ(searched["events"][0].size(), 7u);
  EXPECT_TRUE(searched["events"][0]["detail"].is_string());
  EXPECT_EQ(searched["products"].size(), 1u);
  EXPECT_EQ(searched["products"][0]["balance_milli"], 60000);
  EXPECT_EQ(err("load_inventory_history", {{"limit", 201}}), "Página de estoque inválida.");
  EXPECT_EQ(err("load_inventory_history", {{"entity_id", "x"}}), "Identificador inválido.");
  // Offset 60 of 61 events leaves only the oldest one, the product_save written when the product
  // was added.
  const auto history = ok("load_inventory_history", {{"offset", 60}});
  EXPECT_EQ(history["total"], 61);
  ASSERT_EQ(history["events"].size(), 1u);
  EXPECT_EQ(history["events"][0]["action"], "product_save");
}

// The notes contain %, _ and a backslash, so each search shows that these characters match only
// themselves.
TEST_F(InventoryReads, SearchTakesWildcardsLiterallyAndFoldsAccentsAndCase) {
  const auto product = add_product("ÓLEO-5W30");
  move(product, "lote 100% conferido");
  move(product, "caixa_12 aberta");
  move(product, "pasta C:\\notas");
  move(product, "Lote 1000 conferido");
  using notes = std::vector<std::string>;
  // "100%" does not also match "Lote 1000 conferido", so % is not a wildcard.
  EXPECT_EQ(movement_notes({{"query", "100%"}}), notes({"lote 100% conferido"}));
  EXPECT_EQ(movement_notes({{"query", "_12"}}), notes({"caixa_12 aberta"}));
  EXPECT_EQ(movement_notes({{"query", "a_1"}}), notes({"caixa_12 aberta"}));
  // In C++ this literal is a backslash followed by n. If the backslash acted as an escape, "n"
  // would also match "conferido" and "aberta".
  EXPECT_EQ(movement_notes({{"query", "\\n"}}), notes({"pasta C:\\notas"}));
  // The search trims the query and folds case, and both matches come back newest first.
  EXPECT_EQ(movement_notes({{"query", "  CONFERIDO "}}), notes({"Lote 1000 conferido", "lote 100% conferido"}));
  // The texts are searched joined in one order: notes then the employee's name, not the reverse.
  EXPECT_EQ(movement_notes({{"query", "conferido ana"}}).size(), 2u);
  // The query matches as one phrase over the joined text, so reversing its words finds nothing.
  EXPECT_EQ(movement_notes({{"query", "ana conferido"}}).size(), 0u);
  // The lower-case ó matches the SKU's Ó, and the phrase matches all four movements.
  EXPECT_EQ(movement_notes({{"query", "óleo-5W30 PRODUTO óleo"}}).size(), 4u);
  EXPECT_EQ(movement_notes({{"query", "ana souza"}}).size(), 4u);
  EXPECT_EQ(ok("load_inventory", {{"query", "100%"}})["movements_total"], 1);
}

// Sets up two reservations on one product, 1000 for one order and 2000 for kOtherOrder.
TEST_F(InventoryReads, TheOrderFilterNarrowsOnlyTheReservations) {
  const auto product = add_product("P-1");
  stock(product, 10000);
  reserve(product, 1000);
  ASSERT_TRUE(change("reservation_create", product, version_of("inventory_products", product),
                     {{"order_id", kOtherOrder}, {"quantity_milli", 2000}, {"notes", "Para a OS 2"}})
                  .is_object());
  // A null input is accepted and applies no filter.
  const auto all = ok("load_inventory", nullptr);
  const auto narrowed = ok("load_inventory", {{"reservation_order_id", kOtherOrder}});
  EXPECT_EQ(all["reservations_total"], 2);
  EXPECT_EQ(narrowed["reservations_total"], 1);
  ASSERT_EQ(narrowed["reservations"].size(), 1u);
  const auto& row = narrowed["reservations"][0];
  EXPECT_EQ(row["order_number"], 2);
  EXPECT_EQ(row["order_status"], "in_progress");
  EXPECT_EQ(row["notes"], "Para a OS 2");
  EXPECT_EQ(row["employee_name"], "Ana Souza");
  EXPECT_EQ(row["product_version"], version_of("inventory_products", product));
  EXPECT_TRUE(row["material_description"].is_null());
  EXPECT_EQ(row.size(), 18u);
  // Only the reservation section changes under the order filter; every other section equals the
  // unfiltered answer.
  for (const char* member : {"products", "suppliers", "purchases", "movements", "movements_total", "events", "events_total"}) {
    EXPECT_EQ(narrowed[member], all[member]) << member;
  }
  EXPECT_EQ(all["reservations"][0]["order_number"], 2);  // newest first
  EXPECT_EQ(all["reservations"][1]["material_description"], "Pastilha dianteira");
  // The search reaches the order's number, the material and the first entry's notes.
  EXPECT_EQ(ok("load_inventory", {{"query", "pastilha"}})["reservations_total"], 1);
  // "os 2" would reach order 2, but the filter keeps only kOpenOrder, so the search and the filter
  // combine to an empty result.
  EXPECT_EQ(ok("load_inventory", {{"query", "os 2"}, {"reservation_order_id", kOpenOrder}})["reservations_total"], 0);
  const auto product_row_of_ws = all["products"][0];
  // Reserved is 1000 + 2000 = 3000, and available is the 10000 in stock minus that, 7000.
  EXPECT_EQ(product_row_of_ws["reserved_milli"], 3000);
  EXPECT_EQ(product_row_of_ws["available_milli"], 7000);
}

// Builds a purchase chain and a reservation chain, then checks which events each record's history
// gathers.
TEST_F(InventoryReads, TheHistoryOfARecordGathersTheEventsThatConcernIt) {
  const auto product = add_product("P-1");
  const auto other = add_product("P-2");
  const auto supplier = add_supplier("Fornecedor Um");
  const auto purchase = change("purchase_save", std::nullopt, std::nullopt,
                               {{"supplier_id", supplier}, {"due_date", ""}, {"notes", ""},
                                {"items", {{{"product_id", product}, {"quantity_milli", 5000}, {"unit_cost_cents", 10}}}}})
                            ["changed_id"].get<std::string>();
  // Versions advance with each change: 1 after purchase_save and 2 after purchase_status, which is
  // what purchase_receive expects.
  ASSERT_TRUE(change("purchase_status", purchase, 1, {{"status", "ordered"}, {"notes", "Confirmado"}}).is_object());
  // The purchase has one item, so the query returns that item.
  const auto item = scalar("SELECT id FROM purchase_items");
  ASSERT_TRUE(change("purchase_receive", purchase, 2,
                     {{"notes", "Recebido"}, {"items", {{{"item_id", item}, {"quantity_milli", 5000}}}}})
                  .is_object());
  stock(other, 1000);
  const auto reservation = reserve(product, 1000);
  ASSERT_TRUE(change("reservation_consume", reservation, 1,
                     {{"quantity_milli", 500}, {"notes", "Aplicado"},
                      {"product_expected_version", version_of("inventory_products", product)}})
                  .is_object());
  // The answer is unpaged here, so total must equal the number of events returned.
  auto actions = [&](std::string_view id) {
    std::vector<std::string> list;
    const auto answer = ok("load_inventory_history", {{"entity_id", id}});
    for (const auto& event : answer["events"]) list.push_back(event["action"]);
    EXPECT_EQ(answer["total"], list.size());
    return list;
  };
  using list = std::vector<std::string>;
  // The product's history includes the purchase events because its item is on that purchase,
  // listed newest first.
  EXPECT_EQ(actions(product), (list{"reservation_consume", "reservation_create", "purchase_receive", "purchase_status",
                                    "purchase_save", "product_save"}));
  EXPECT_EQ(actions(supplier), (list{"purchase_receive", "purchase_status", "purchase_save", "supplier_save"}));
  EXPECT_EQ(actions(purchase), (list{"purchase_receive", "purchase_status", "purchase_save"}));
  // The open order's history holds only the reservation events, so the order id is what links
  // them.
  EXPECT_EQ(actions(kOpenOrder), (list{"reservation_consume", "reservation_create"}));
  EXPECT_EQ(actions(reservation), (list{"reservation_consume", "reservation_create"}));
  EXPECT_EQ(actions(other), (list{"movement_create", "product_save"}));
  const auto movement = scalar("SELECT id FROM inventory_movements WHERE kind='in'");
  // Whichever "in" movement the query returns, its own id gathers no events.
  EXPECT_EQ(actions(movement), list{});
  // Offset 1 skips reservation_consume and limit 2 keeps the next two events, while total still
  // counts all 6.
  const auto page = ok("load_inventory_history", {{"entity_id", product}, {"offset", 1}, {"limit", 2}});
  EXPECT_EQ(page["total"], 6);
  ASSERT_EQ(page["events"].size(), 2u);
  EXPECT_EQ(page["events"][0]["action"], "reservation_create");
}

}  // namespace
}  // namespace velno::test
