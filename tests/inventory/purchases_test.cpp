// Purchase orders and receipts through change_inventory.
#include "inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

// Refusal for a receipt when the order is not confirmed or the receipt names no items.
constexpr auto kNotReceivable = "Pedido precisa estar confirmado e possuir itens a receber.";
// Refusal for any status change outside the allowed moves.
constexpr auto kTransition = "Transição de compra inválida.";

class Purchases : public InventoryFixture {
 protected:
  // Every test starts with product P-1 and one supplier.
  Purchases() : product_(add_product("P-1")), supplier_(add_supplier("Distribuidora Sul")) {}

  // One purchase line, with the quantity in thousandths and the cost in cents per whole unit.
  static json line(const std::string& product, std::int64_t quantity, std::int64_t cost) {
    return {{"product_id", product}, {"quantity_milli", quantity}, {"unit_cost_cents", cost}};
  }
  // An order payload for the fixture's supplier; an empty due date means none.
  json order(json items, std::string_view due = "") {
    return {{"supplier_id", supplier_}, {"due_date", due}, {"notes", "Pedido de reposição"}, {"items", std::move(items)}};
  }
  // Expects the save to succeed. On failure it records the error and returns an empty id.
  std::string create(json items) {
    const auto answer = change("purchase_save", std::nullopt, std::nullopt, order(std::move(items)));
    EXPECT_TRUE(answer.is_object()) << answer;
    return answer.is_object() ? answer["changed_id"].get<std::string>() : "";
  }
  // The version is read just before the call, so chained status changes pass the version check.
  // The default notes meet the three-character minimum.
  json set_status(const std::string& id, std::string_view status, std::string_view notes = "Situação") {
    return change("purchase_status", id, version_of("purchase_orders", id), {{"status", status}, {"notes", notes}});
  }
  // The receipt notes are copied onto each movement it books, as the receipt test checks.
  json receive(const std::string& id, json items) {
    return change("purchase_receive", id, version_of("purchase_orders", id),
                  {{"notes", "Recebido na doca"}, {"items", std::move(items)}});
  }
  // Line ids of one order, in the order load_inventory lists them.
  std::vector<std::string> line_ids(const std::string& id) {
    std::vector<std::string> ids;
    const auto workspace = ok("load_inventory", nullptr);
    for (const auto& row : workspace["purchases"]) {
      if (row["id"] != id) continue;
      for (const auto& item : row["items"]) ids.push_back(item["id"]);
    }
    return ids;
  }
  std::string status(const std::string& id) { return scalar("SELECT status FROM purchase_orders WHERE id='" + id + "'"); }

  std::string product_;
  std::string supplier_;
};

TEST_F(Purchases, SavingValidatesSupplierDateLinesAndTotal) {
  const auto archived = add_supplier("Arquivado");
  ASSERT_TRUE(change("supplier_archive", archived, 1, {{"archived", true}}).is_object());
  // 100 lines is the most an order may carry; too_many adds a 101st.
  json many = json::array();
  for (int i = 0; i < 100; ++i) many.push_back(line(product_, 1000, 1));
  auto too_many = many;
  too_many.push_back(line(product_, 1000, 1));
  // A valid one-line order with a single key replaced.
  auto on = [&](std::string_view key, json value) {
    auto payload = order({line(product_, 1000, 100)});
    payload[std::string(key)] = std::move(value);
    return payload;
  };
  // Ids must be well-formed before they are looked up, and an archived supplier is refused. Due
  // dates must be real dates in year-month-day form. A line needs a positive quantity and a cost
  // from 0 to 9,000,000,000.
  const std::pair<json, std::string> rows[] = {
      {on("supplier_id", "fornecedor"), "Identificador inválido."},
      {on("supplier_id", "0e000000-0000-4000-8000-000000000001"), "Registro não encontrado."},
      {on("supplier_id", archived), "Cadastro arquivado. Restaure antes de operar."},
      {on("notes", std::string(2001, 'n')), "Informe entre 0 e 2000 caracteres."},
      {on("due_date", "2026-02-30"), "Prazo inválido."},
      {on("due_date", "30/01/2026"), "Prazo inválido."},
      {order(json::array()), "Informe entre 1 e 100 itens de compra."},
      {order(too_many), "Informe entre 1 e 100 itens de compra."},
      {order({line("p", 1000, 1)}), "Identificador inválido."},
      {order({line(product_, 0, 1)}), "Quantidade deve ser positiva e ter no máximo três casas decimais."},
      {order({line(product_, 1000, -1)}), "Custo inválido."},
      {order({line(product_, 1000, 9'000'000'001)}), "Custo inválido."},
      // 1000 units at 9,000,000,000 cents each is 9e12 cents, the limit; one thousandth more is not.
      {order({line(product_, 1'000'001, 9'000'000'000)}), "Valor da compra excede o limite."},
  };
  for (const auto& [payload, sentence] : rows) {
    EXPECT_EQ(refused("purchase_save", std::nullopt, std::nullopt, payload), sentence) << payload.dump().substr(0, 200);
  }
  // 1,000,000 thousandths is 1000 units; at 9,000,000,000 cents each that is exactly the 9e12
  // limit, which is accepted.
  EXPECT_TRUE(change("purchase_save", std::nullopt, std::nullopt, order({line(product_, 1'000'000, 9'000'000'000)}))
                  .is_object());
  EXPECT_TRUE(change("purchase_save", std::nullopt, std::nullopt, order(many, "2026-12-31")).is_object());
  // Refused saves took no number, so the two accepted orders are 1 and 2, both drafts carrying the
  // supplier's name.
  EXPECT_EQ(scalar("SELECT group_concat(number||':'||status||':'||supplier_name) FROM purchase_orders"),
            "1:draft:Distribuidora Sul,2:draft:Distribuidora Sul");
  const auto ws = ok("load_inventory", nullptr);
  EXPECT_EQ(ws["purchases"][0]["number"], 2);  // highest number first
  EXPECT_EQ(ws["purchases"][0]["items"].size(), 100u);
  EXPECT_EQ(ws["purchases"][1]["total_cents"], 9'000'000'000'000);
}

// A line total is quantity × cost / 1000, rounded half up. Worked: 1000 × 333 / 1000 = 333; 1 ×
// 499 / 1000 = 0.499 → 0; 1 × 500 / 1000 = 0.5 → 1. The order total is 334.
TEST_F(Purchases, LineValuesRoundHalfUpAndLargeTotalsBecomeText) {
  const auto a = create({line(product_, 1000, 333), line(product_, 1, 499), line(product_, 1, 500)});
  // An order with no lines reads as an empty item list with a total of 0.
  exec("INSERT INTO purchase_orders(id,number,supplier_id,supplier_name) VALUES('empty',9,'" + supplier_ +
       "','Distribuidora Sul')");
  // Lines written directly may exceed what a save accepts: the read still sums them exactly.
  const auto big = "0e000000-0000-4000-8000-0000000000b1";
  // Each line is 1,000,000 units at 9,000,000,000 cents, or 9e15 cents. The sum of 1.8e16 comes
  // back as a decimal string, while the single line total stays a number.
  exec(std::string("INSERT INTO purchase_orders(id,number,supplier_id,supplier_name) VALUES('") + big + "',10,'" +
       supplier_ + "','Distribuidora Sul');"
       "INSERT INTO purchase_items(id,purchase_id,product_id,description,unit,quantity_milli,unit_cost_cents) VALUES"
       "('b1','" + big + "','" + product_ + "','x','unit',1000000000,9000000000),"
       "('b2','" + big + "','" + product_ + "','x','unit',1000000000,9000000000)");
  const auto ws = ok("load_inventory", nullptr);
  std::map<std::string, json> by_id;
  for (const auto& row : ws["purchases"]) by_id[row["id"]] = row;
  EXPECT_EQ(by_id[a]["total_cents"], 334);
  const auto& items = by_id[a]["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["total_cents"], 333);
  EXPECT_EQ(items[1]["total_cents"], 0);
  EXPECT_EQ(items[2]["total_cents"], 1);
  EXPECT_EQ(items[0]["received_milli"], 0);
  EXPECT_EQ(items[0]["description"], "Produto P-1");
  EXPECT_EQ(by_id["empty"]["items"], json::array());
  EXPECT_EQ(by_id["empty"]["total_cents"], 0);
  EXPECT_EQ(by_id[big]["items"][0]["total_cents"], 9'000'000'000'000'000);
  EXPECT_EQ(by_id[big]["total_cents"], "18000000000000000");
}

TEST_F(Purchases, EditingADraftReplacesItsLinesAndStatusesFollowTheTransitionTable) {
  const auto id = create({line(product_, 1000, 100)});
  const auto second = create({line(product_, 1000, 100)});
  // Draft numbers run 1, 2 in creation order.
  EXPECT_EQ(scalar("SELECT group_concat(number) FROM purchase_orders ORDER BY number"), "1,2");
  const auto old_lines = line_ids(id);
  // Renaming the supplier leaves the order's stored name as it was. Saving the draft again copies
  // in the new name, keeps number 1, replaces the line ids and raises the version to 2.
  ASSERT_TRUE(change("supplier_save", supplier_, 1,
                     {{"name", "Distribuidora Sul Ltda"}, {"document", ""}, {"phone", ""}, {"email", ""},
                      {"address", ""}, {"notes", ""}})
                  .is_object());
  EXPECT_EQ(scalar("SELECT supplier_name FROM purchase_orders WHERE id='" + id + "'"), "Distribuidora Sul");
  ASSERT_TRUE(change("purchase_save", id, 1, order({line(product_, 2000, 50), line(product_, 1000, 10)})).is_object());
  const auto new_lines = line_ids(id);
  ASSERT_EQ(new_lines.size(), 2u);
  EXPECT_NE(new_lines[0], old_lines[0]);
  EXPECT_EQ(scalar("SELECT number||':'||supplier_name||':'||version FROM purchase_orders WHERE id='" + id + "'"),
            "1:Distribuidora Sul Ltda:2");
  // The save's event keeps the old lines in before and the new ones in after.
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["before"]["items"].size(), 1u);
  EXPECT_EQ(detail["after"]["items"].size(), 2u);
  EXPECT_EQ(detail["after"]["order"]["version"], 2);

  // "ok" is two characters, below the minimum of 3. A draft may go to ordered or cancelled only;
  // an ordered order cannot return to draft or be edited; a cancelled one moves nowhere.
  EXPECT_EQ(set_status(id, "ordered", "ok"), json("err:Informe entre 3 e 2000 caracteres."));
  EXPECT_EQ(set_status(id, "draft"), json(std::string("err:") + kTransition));
  EXPECT_EQ(set_status(id, "received"), json(std::string("err:") + kTransition));
  ASSERT_TRUE(set_status(id, "ordered").is_object());
  EXPECT_EQ(set_status(id, "ordered"), json(std::string("err:") + kTransition));
  EXPECT_EQ(set_status(id, "draft"), json(std::string("err:") + kTransition));
  EXPECT_EQ(refused("purchase_save", id, version_of("purchase_orders", id), order({line(product_, 1000, 1)})),
            "Somente rascunhos de compra podem ser editados.");
  ASSERT_TRUE(set_status(second, "cancelled").is_object());
  EXPECT_EQ(set_status(second, "cancelled"), json(std::string("err:") + kTransition));
  EXPECT_EQ(set_status(second, "ordered"), json(std::string("err:") + kTransition));
  // A draft without lines (written directly) cannot be confirmed; nor one of an archived product.
  exec("INSERT INTO purchase_orders(id,number,supplier_id,supplier_name) VALUES('0e000000-0000-4000-8000-0000000000e1',"
       "3,'" + supplier_ + "','x')");
  EXPECT_EQ(set_status("0e000000-0000-4000-8000-0000000000e1", "ordered"), json("err:Pedido sem itens."));
}

TEST_F(Purchases, ReceiptsBookStockAndMoveTheStatusAndAnOverReceiptUndoesTheWholeReceipt) {
  const auto other = add_product("P-2");
  const auto id = create({line(product_, 4000, 100), line(other, 1000, 100)});
  const auto lines = line_ids(id);
  // A draft cannot take receipts; only a confirmed order can.
  EXPECT_EQ(receive(id, {{{"item_id", lines[0]}, {"quantity_milli", 1000}}}), json(std::string("err:") + kNotReceivable));
  ASSERT_TRUE(set_status(id, "ordered").is_object());
  EXPECT_EQ(receive(id, json::array()), json(std::string("err:") + kNotReceivable));
  EXPECT_EQ(receive(id, {{{"item_id", lines[0]}, {"quantity_milli", 1000}}, {{"item_id", lines[0]}, {"quantity_milli", 1}}}),
            json("err:Item repetido no mesmo recebimento."));
  const auto foreign = create({line(product_, 1000, 1)});
  EXPECT_EQ(receive(id, {{{"item_id", line_ids(foreign)[0]}, {"quantity_milli", 1}}}), json("err:Item de outro pedido."));
  // The second line asks for more than remains: the first line's movement goes too.
  EXPECT_EQ(receive(id, {{{"item_id", lines[0]}, {"quantity_milli", 2000}}, {{"item_id", lines[1]}, {"quantity_milli", 1001}}}),
            json("err:Recebimento excede a quantidade pendente do item."));
  EXPECT_EQ(number("SELECT count(*) FROM inventory_movements"), 0);
  EXPECT_EQ(change("purchase_receive", id, version_of("purchase_orders", id),
                   {{"notes", "ok"}, {"items", {{{"item_id", lines[0]}, {"quantity_milli", 1}}}}}),
            json("err:Informe entre 3 e 2000 caracteres."));

  // Receiving 2000 of 4000 moves the order to partial. The event lists each received line with the
  // movement it booked.
  const auto partial = receive(id, {{{"item_id", lines[0]}, {"quantity_milli", 2000}}});
  ASSERT_TRUE(partial.is_object()) << partial;
  EXPECT_EQ(status(id), "partial");
  const auto event = json::parse(scalar("SELECT detail FROM inventory_events WHERE action='purchase_receive'"));
  const auto movement = scalar("SELECT id FROM inventory_movements");
  EXPECT_EQ(event["after"]["received"],
            (json::array({{{"item_id", lines[0]}, {"movement_id", movement}, {"quantity_milli", 2000}}})));
  EXPECT_EQ(event["after"]["order"]["status"], "partial");
  EXPECT_EQ(event["before"]["status"], "ordered");
  // The booked movement has kind purchase and the line's id. It carries the receipt's notes and
  // event, and no service-order link.
  EXPECT_EQ(scalar("SELECT kind||'|'||quantity_milli||'|'||purchase_item_id||'|'||notes||'|'||(event_id=(SELECT id "
                   "FROM inventory_events WHERE action='purchase_receive'))||'|'||(order_id IS NULL) FROM "
                   "inventory_movements"),
            "purchase|2000|" + lines[0] + "|Recebido na doca|1|1");
  EXPECT_EQ(scalar("SELECT entity_id FROM inventory_events WHERE action='purchase_receive'"), id);

  // The remaining 2000 and 1000 complete both lines, making the order received. After that,
  // further receipts and cancelling are refused.
  ASSERT_TRUE(receive(id, {{{"item_id", lines[0]}, {"quantity_milli", 2000}}, {{"item_id", lines[1]}, {"quantity_milli", 1000}}})
                  .is_object());
  EXPECT_EQ(status(id), "received");
  EXPECT_EQ(receive(id, {{{"item_id", lines[0]}, {"quantity_milli", 1}}}), json(std::string("err:") + kNotReceivable));
  EXPECT_EQ(set_status(id, "cancelled"), json(std::string("err:") + kTransition));
  const auto ws = ok("load_inventory", nullptr);
  for (const auto& row : ws["purchases"]) {
    if (row["id"] == id) {
      EXPECT_EQ(row["items"][0]["received_milli"], 4000);
    }
  }
  // Only P-1's lines count here: 2000 + 2000 = 4000.
  EXPECT_EQ(product_row(product_)["balance_milli"], 4000);
}

TEST_F(Purchases, ReversingAReceiptReopensTheOrderUnlessItWasCancelled) {
  const auto id = create({line(product_, 4000, 100)});
  ASSERT_TRUE(set_status(id, "ordered").is_object());
  const auto item = line_ids(id)[0];
  ASSERT_TRUE(receive(id, {{{"item_id", item}, {"quantity_milli", 4000}}}).is_object());
  const auto receipt = scalar("SELECT id FROM inventory_movements");
  EXPECT_EQ(status(id), "received");
  const auto version = version_of("purchase_orders", id);
  const auto product_version = version_of("inventory_products", product_);
  // Reversing a receipt also changes the order, so without the order's expected version it is
  // refused as stale.
  EXPECT_EQ(change("movement_reverse", receipt, product_version, {{"notes", "Devolvido ao fornecedor"}}),
            json("err:Registro alterado. Atualize a ficha antes de salvar."));
  // Undoing the only receipt returns the order to ordered and raises its version by one.
  ASSERT_TRUE(change("movement_reverse", receipt, product_version,
                     {{"notes", "Devolvido ao fornecedor"}, {"purchase_expected_version", version}})
                  .is_object());
  EXPECT_EQ(status(id), "ordered");
  EXPECT_EQ(version_of("purchase_orders", id), version + 1);

  // Partly received, then cancelled: the received stock stays, and a reversal leaves the order alone.
  ASSERT_TRUE(receive(id, {{{"item_id", item}, {"quantity_milli", 1000}}}).is_object());
  EXPECT_EQ(status(id), "partial");
  ASSERT_TRUE(set_status(id, "cancelled").is_object());
  EXPECT_EQ(product_row(product_)["balance_milli"], 1000);
  const auto second = scalar("SELECT id FROM inventory_movements WHERE kind='purchase' ORDER BY rowid DESC LIMIT 1");
  const auto cancelled_version = version_of("purchase_orders", id);
  ASSERT_TRUE(change("movement_reverse", second, version_of("inventory_products", product_),
                     {{"notes", "Devolvido"}, {"purchase_expected_version", cancelled_version}})
                  .is_object());
  EXPECT_EQ(status(id), "cancelled");
  EXPECT_EQ(version_of("purchase_orders", id), cancelled_version);
}

TEST_F(Purchases, ReversingOneOfTwoReceiptsLeavesTheOrderPartial) {
  const auto id = create({line(product_, 4000, 100)});
  ASSERT_TRUE(set_status(id, "ordered").is_object());
  const auto item = line_ids(id)[0];
  // Two receipts, 1000 and 3000, fill the 4000 line.
  ASSERT_TRUE(receive(id, {{{"item_id", item}, {"quantity_milli", 1000}}}).is_object());
  ASSERT_TRUE(receive(id, {{{"item_id", item}, {"quantity_milli", 3000}}}).is_object());
  EXPECT_EQ(status(id), "received");
  const auto last = scalar("SELECT id FROM inventory_movements ORDER BY rowid DESC LIMIT 1");
  const auto version = version_of("purchase_orders", id);
  // Undoing the 3000 leaves 1000 received, so the order drops to partial. The 3000 may then be
  // received again, bringing the balance back to 4000.
  ASSERT_TRUE(change("movement_reverse", last, version_of("inventory_products", product_),
                     {{"notes", "Devolvido ao fornecedor"}, {"purchase_expected_version", version}})
                  .is_object());
  EXPECT_EQ(status(id), "partial");
  EXPECT_EQ(version_of("purchase_orders", id), version + 1);
  // What remains can be received again.
  ASSERT_TRUE(receive(id, {{{"item_id", item}, {"quantity_milli", 3000}}}).is_object());
  EXPECT_EQ(status(id), "received");
  EXPECT_EQ(product_row(product_)["balance_milli"], 4000);
}

}  // namespace
}  // namespace velno::test
