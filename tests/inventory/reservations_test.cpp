// Stock reservations for service orders: reserve, release, consume, undo a consumption, and the
// order that cannot close while it holds stock.
#include "inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

// Expected refusal sentences, each compared after an "err:" prefix. kInsufficient is for a
// quantity above the product's available stock. kExceeds is for a quantity above a reservation's
// remainder, or a step the order's status forbids. kOrigin is for a product, order or material
// that does not qualify.
constexpr auto kInsufficient = "Saldo disponível insuficiente para reservar esta quantidade.";
constexpr auto kExceeds = "Quantidade excede a reserva ou a situação da OS não permite esta operação.";
constexpr auto kOrigin =
    "Selecione produto ativo, OS aberta/em execução/aguardando peças e material da mesma OS e unidade.";

class Reservations : public InventoryFixture {
 protected:
  // Every test starts from one product with a balance of 10000 milli and nothing reserved, so
  // available is also 10000.
  Reservations() : product_(add_product("P-1")) { stock(product_, 10000); }

  // Reads a reservation's remaining, version and original quantities from
  // inventory_reservation_balances as one JSON object, so a test compares all three at once.
  json balance_row(const std::string& reservation) {
    return json::parse(scalar("SELECT json_object('remaining_milli',remaining_milli,'version',version,"
                              "'original_milli',original_milli) FROM inventory_reservation_balances WHERE id='" +
                              reservation + "'"));
  }
  // Answers [balance, reserved, available] in milli. In every figure these tests check, available
  // is balance minus reserved, e.g. 9000 - 1500 = 7500 after a consumption.
  json product_figures() {
    const auto row = product_row(product_);
    return {row["balance_milli"], row["reserved_milli"], row["available_milli"]};
  }
  // Quotes the reservation's current version unless a stale one is passed in, and always the
  // product's current version. The notes carry surrounding blanks so a test can see that movements
  // store them as sent while reservation entries store them trimmed.
  json operate(std::string_view action, const std::string& reservation, std::int64_t quantity,
               std::optional<std::int64_t> version = std::nullopt) {
    return change(action, reservation, version ? *version : version_of("inventory_reservation_balances", reservation),
                  {{"quantity_milli", quantity},
                   {"notes", "  Operação de teste  "},
                   {"product_expected_version", version_of("inventory_products", product_)}});
  }
  // Material defaults to JSON null, meaning no material link. The change targets the product, so
  // the product's version is quoted rather than a reservation's.
  json reserve_for(std::string_view order, std::int64_t quantity, json material = nullptr) {
    return change("reservation_create", product_, version_of("inventory_products", product_),
                  {{"order_id", order}, {"material_id", std::move(material)}, {"quantity_milli", quantity},
                   {"notes", "Reserva"}});
  }
  // Reverses a movement by its id; the version quoted is the product's, not the movement's.
  json undo(const std::string& movement) {
    return change("movement_reverse", movement, version_of("inventory_products", product_),
                  {{"notes", "Peça não aplicada"}});
  }

  std::string product_;
};

TEST_F(Reservations, ReservingTakesOnlyAvailableStockForARunningOrder) {
  // 10001 is one milli above the 10000 available.
  EXPECT_EQ(reserve_for(kOpenOrder, 10001), json(std::string("err:") + kInsufficient));
  // Reserving 6000 leaves 4000 available.
  const auto created = reserve_for(kOpenOrder, 6000, kUnitMaterial);
  ASSERT_TRUE(created.is_object()) << created;
  const auto id = created["changed_id"].get<std::string>();
  // 4001 is one milli above what is left after the first reservation.
  EXPECT_EQ(reserve_for(kOpenOrder, 4001), json(std::string("err:") + kInsufficient));
  ASSERT_TRUE(reserve_for(kOpenOrder, 4000, kUnitMaterial).is_object());  // exactly what is left
  // Reserving takes nothing out of stock: balance stays 10000 while reserved climbs to 6000 +
  // 4000, leaving 0 available.
  EXPECT_EQ(product_figures(), json::array({10000, 10000, 0}));
  EXPECT_EQ(number("SELECT count(*) FROM inventory_reservations WHERE material_id='" + std::string(kUnitMaterial) + "'"), 2);
  // The second reservation is a separate row. The first keeps version 1, with remaining equal to
  // original.
  EXPECT_EQ(balance_row(id), (json{{"remaining_milli", 6000}, {"version", 1}, {"original_milli", 6000}}));
  // Version 4 is the product version that the incoming movement below quotes.
  EXPECT_EQ(version_of("inventory_products", product_), 4);
  // The event names the reservation, and its detail holds the new balance row.
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events WHERE entity_id='" + id + "'"));
  EXPECT_EQ(detail["after"]["id"], id);
  EXPECT_EQ(detail["after"]["remaining_milli"], 6000);
  EXPECT_EQ(detail["payload"]["quantity_milli"], 6000);

  // Bringing in 5000 makes 5000 available, so the refusals that follow come from the order,
  // material, id or quantity, not from stock.
  ASSERT_TRUE(change("movement_create", product_, 4, {{"kind", "in"}, {"quantity_milli", 5000}, {"notes", "Entrada"}})
                  .is_object());
  // Each pair holds an attempt and the sentence that must refuse it: kLiterMaterial,
  // kOtherMaterial, a well-formed id other than the open order, an ill-formed id, and a zero
  // quantity.
  const std::pair<json, std::string> origins[] = {
      {reserve_for(kOpenOrder, 1000, kLiterMaterial), kOrigin},
      {reserve_for(kOpenOrder, 1000, kOtherMaterial), kOrigin},
      {reserve_for("0b000000-0000-4000-8000-0000000000ff", 1000), kOrigin},
      {reserve_for("OS-1", 1000), "Identificador inválido."},
      {reserve_for(kOpenOrder, 0), "Quantidade deve ser positiva e ter no máximo três casas decimais."},
  };
  for (const auto& [answer, sentence] : origins) EXPECT_EQ(answer, json("err:" + sentence));
  // This order is inserted without a status, so it takes the column's default; the refusal below
  // shows that default does not allow reserving.
  const std::string draft = "0b000000-0000-4000-8000-000000000003";
  exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,identity) VALUES('" +
       draft + "',3,'so-3','{}','c1','v1','{}')");
  EXPECT_EQ(reserve_for(draft, 1000), json(std::string("err:") + kOrigin));
  // Only the two accepted reservations exist: no refusal above left a row behind.
  EXPECT_EQ(number("SELECT count(*) FROM inventory_reservations"), 2);
}

TEST_F(Reservations, ReleaseAndConsumeUseTheRemainderAndQuoteBothVersions) {
  // The reservation starts at version 1, which is kept as the stale version.
  const auto id = reserve(product_, 3000);
  const auto stale = version_of("inventory_reservation_balances", id);
  // Releasing 500 leaves 2500 remaining and moves the reservation to version 2.
  ASSERT_TRUE(operate("reservation_release", id, 500).is_object());
  // Quoting version 1 after the release is refused as a concurrent change.
  EXPECT_EQ(operate("reservation_release", id, 500, stale), json("err:Registro alterado. Atualize a ficha antes de salvar."));
  // Version 2 is the reservation's current one, but product version 1 is out of date, so the
  // product's version is checked as well.
  EXPECT_EQ(change("reservation_release", id, 2,
                   {{"quantity_milli", 1}, {"notes", "Liberação"}, {"product_expected_version", 1}}),
            json("err:Registro alterado. Atualize a ficha antes de salvar."));
  EXPECT_EQ(change("reservation_release", "0e000000-0000-4000-8000-000000000001", 1,
                   {{"quantity_milli", 1}, {"notes", "Liberação"}, {"product_expected_version", 1}}),
            json("err:Reserva não encontrada."));
  // A consumption takes the quantity out of stock and out of the reservation: available stays.
  const auto before = product_figures();
  const auto consumed = operate("reservation_consume", id, 1000);
  ASSERT_TRUE(consumed.is_object()) << consumed;
  EXPECT_EQ(consumed["changed_id"], id);
  // Balance goes 10000 - 1000 = 9000 and reserved goes 2500 - 1000 = 1500, so available stays 9000
  // - 1500 = 7500.
  EXPECT_EQ(product_figures(), json::array({9000, 1500, 7500}));
  EXPECT_EQ(before[2], 7500);
  // Version 3 follows reserve, release and consume; the original quantity stays 3000.
  EXPECT_EQ(balance_row(id), (json{{"remaining_milli", 1500}, {"version", 3}, {"original_milli", 3000}}));
  // The consumption is an out movement of -1000 carrying the reservation's order and material,
  // with the notes stored as sent, blanks included.
  EXPECT_EQ(scalar("SELECT kind||'|'||quantity_milli||'|'||order_id||'|'||material_id||'|'||notes FROM "
                   "inventory_movements ORDER BY rowid DESC LIMIT 1"),
            "out|-1000|" + std::string(kOpenOrder) + "|" + kUnitMaterial + "|  Operação de teste  ");
  // The reservation entry for the same step stores the notes trimmed.
  EXPECT_EQ(scalar("SELECT notes FROM inventory_reservation_entries WHERE kind='consume'"), "Operação de teste");
  // The latest event records the reservation's remaining before (2500) and after (1500) the
  // consumption.
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["after"]["before"]["remaining_milli"], 2500);
  EXPECT_EQ(detail["after"]["reservation"]["remaining_milli"], 1500);

  // 1501 is one above the 1500 left; consume and release share that limit.
  EXPECT_EQ(operate("reservation_consume", id, 1501), json(std::string("err:") + kExceeds));
  EXPECT_EQ(operate("reservation_release", id, 1501), json(std::string("err:") + kExceeds));
  // Releasing the exact remainder brings reserved to 0, so available equals the whole 9000
  // balance.
  ASSERT_TRUE(operate("reservation_release", id, 1500).is_object());
  EXPECT_EQ(balance_row(id)["remaining_milli"], 0);
  EXPECT_EQ(product_figures(), json::array({9000, 0, 9000}));
  // load_inventory takes a null payload, and an exhausted reservation stays in its list.
  const auto ws = ok("load_inventory", nullptr);
  ASSERT_EQ(ws["reservations"].size(), 1u);  // still listed with nothing left
  EXPECT_EQ(ws["reservations"][0]["remaining_milli"], 0);
}

TEST_F(Reservations, AnOrderCannotCloseWhileItHoldsStockAndThenTakesNoMore) {
  const auto id = reserve(product_, 2000);
  {
    // Takes the database lock to run raw SQL on the connection, so the status change goes around
    // the inventory commands.
    auto guard = db::lock_database(*database_);
    ASSERT_TRUE(guard);
    const std::string cancel =
        std::string("UPDATE service_orders SET status='cancelled' WHERE id='") + kOpenOrder + "'";
    // The database itself refuses to cancel an order whose reservation still holds 2000, and names
    // the rule in its error message.
    ASSERT_NE(sqlite3_exec(guard->connection(), cancel.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_STREQ(sqlite3_errmsg(guard->connection()), "reservation_release_before_closing");
  }
  // Consuming all 2000 leaves nothing reserved for the order, so the close below is accepted.
  ASSERT_TRUE(operate("reservation_consume", id, 2000).is_object());
  close_order(kOpenOrder, "cancelled");
  EXPECT_EQ(scalar(std::string("SELECT status FROM service_orders WHERE id='") + kOpenOrder + "'"), "cancelled");
  // After closing, even 1 milli is refused: nothing remains and the status no longer permits the
  // step.
  EXPECT_EQ(operate("reservation_release", id, 1), json(std::string("err:") + kExceeds));
  // A closed order takes no new reservation.
  EXPECT_EQ(reserve_for(kOpenOrder, 1), json(std::string("err:") + kOrigin));
}

TEST_F(Reservations, UndoingAConsumptionReturnsItToTheReservationOrToTheAvailableStock) {
  const auto id = reserve(product_, 4000);
  ASSERT_TRUE(operate("reservation_consume", id, 1000).is_object());
  // Each consumption's movement id is the latest movement right after it; both are undone later.
  const auto first = scalar("SELECT id FROM inventory_movements ORDER BY rowid DESC LIMIT 1");
  ASSERT_TRUE(operate("reservation_consume", id, 3000).is_object());
  const auto second = scalar("SELECT id FROM inventory_movements ORDER BY rowid DESC LIMIT 1");
  // The two consumptions took the whole 4000 reservation: reserved is 0, and balance and available
  // are 6000.
  EXPECT_EQ(product_figures(), json::array({6000, 0, 6000}));

  // While the order runs the quantity goes back into the reservation, even with nothing available.
  ASSERT_TRUE(change("movement_create", product_, version_of("inventory_products", product_),
                     {{"kind", "out"}, {"quantity_milli", 6000}, {"notes", "Venda balcão"}})
                  .is_object());
  // Undoing the 1000 consumption after a 6000 sale makes the balance 0 + 1000, all of it back in
  // the reservation, so available stays 0.
  const auto undone = undo(first);
  ASSERT_TRUE(undone.is_object()) << undone;
  EXPECT_EQ(undone["changed_id"], first);
  EXPECT_EQ(product_figures(), json::array({1000, 1000, 0}));
  // Version 4 follows the reserve, two consumptions and the reversal; remaining goes from 0 to
  // 1000.
  EXPECT_EQ(balance_row(id), (json{{"remaining_milli", 1000}, {"version", 4}, {"original_milli", 4000}}));
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["after"]["returned_to"], "reservation");
  EXPECT_EQ(detail["before"]["id"], first);
  // A movement can be reversed only once.
  EXPECT_EQ(undo(first), json("err:Movimentação já estornada."));
  // A consumption is not given back by a return.
  EXPECT_EQ(change("movement_create", product_, version_of("inventory_products", product_),
                   {{"kind", "return"}, {"quantity_milli", 1}, {"notes", "Devolução"}, {"order_id", kOpenOrder},
                    {"material_id", kUnitMaterial}}),
            json("err:Devolução excede a quantidade saída para a OS/material."));

  // Once the order has closed, to the available stock; an archived product may still be undone.
  ASSERT_TRUE(operate("reservation_release", id, 1000).is_object());
  close_order(kOpenOrder, "completed");
  // Selling the freed 1000 brings balance and available to 0 before the late undo.
  ASSERT_TRUE(change("movement_create", product_, version_of("inventory_products", product_),
                     {{"kind", "out"}, {"quantity_milli", 1000}, {"notes", "Venda balcão"}})
                  .is_object());
  // Archiving goes through the command; undo reads the product version fresh on each call.
  ASSERT_TRUE(change("product_archive", product_, version_of("inventory_products", product_), {{"archived", true}})
                  .is_object());
  // The 3000 consumption is undone after the order closed, so the stock goes to available while
  // the reservation stays at 0.
  const auto late = undo(second);
  ASSERT_TRUE(late.is_object()) << late;
  const auto late_detail = json::parse(scalar("SELECT detail FROM inventory_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(late_detail["after"]["returned_to"], "available");
  EXPECT_EQ(late_detail["after"]["reservation"]["remaining_milli"], 0);
  // The reservation's entries in insertion order show where each reversal went: reverse_reserve
  // while the order ran, reverse_available after it closed.
  EXPECT_EQ(scalar("SELECT group_concat(kind) FROM inventory_reservation_entries WHERE reservation_id='" + id +
                   "' ORDER BY rowid"),
            "reserve,consume,consume,reverse_reserve,release,reverse_available");
  // The balance is 0 + 3000 returned, with nothing reserved.
  EXPECT_EQ(product_row(product_)["available_milli"], 3000);
}

TEST_F(Reservations, AnArchivedProductCanBeReleasedButNotConsumed) {
  const auto id = reserve(product_, 1000);
  // The product is archived by direct SQL rather than through product_archive.
  exec("UPDATE inventory_products SET archived_at='2026-01-01T00:00:00.000Z' WHERE id='" + product_ + "'");
  EXPECT_EQ(operate("reservation_consume", id, 500), json("err:Cadastro arquivado. Restaure antes de operar."));
  // Release stays allowed and frees 500 of the 1000.
  EXPECT_TRUE(operate("reservation_release", id, 500).is_object());
}

}  // namespace
}  // namespace velno::test
