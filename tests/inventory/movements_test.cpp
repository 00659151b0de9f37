// Stock movements by hand and their reversals: balances, the service-order links and the
// schema's refusals as sentences.
#include <cctype>
#include <map>

#include "inventory/inventory_fixture.hpp"

namespace velno::test {
namespace {

// Refusal for a movement that would take the stock balance below zero. The test below shows it
// wins over kReserved when a quantity exceeds the whole balance.
constexpr auto kNegative = "Saldo insuficiente. Estoque negativo não é permitido.";
// Refusal for a quantity the balance covers but that would eat into what is reserved. Example:
// balance 10000 with 4000 reserved leaves 6000 available.
constexpr auto kReserved = "Saldo disponível insuficiente. Há quantidades reservadas para OS.";

// Each helper reads the product's current version just before it sends a command, so calls can
// follow one another without failing the version check.
class Movements : public InventoryFixture {
 protected:
  // A movement of the product at its current version: the answer, or "err:<sentence>".
  json move(const std::string& product, std::string_view kind, std::int64_t quantity,
            std::optional<std::string> order = std::nullopt, std::optional<std::string> material = std::nullopt) {
    // Sends movement_create with a missing order or material as JSON null. The answer is either an
    // object, when the movement is applied, or a string "err:<sentence>" when it is refused.
    return change("movement_create", product, version_of("inventory_products", product),
                  {{"kind", kind},
                   {"quantity_milli", quantity},
                   {"notes", "Movimento de teste"},
                   {"order_id", order ? json(*order) : json(nullptr)},
                   {"material_id", material ? json(*material) : json(nullptr)}});
  }
  // Use this where a refusal is expected. If the movement is applied, the test fails and an empty
  // string comes back, so the sentence comparison that follows fails too.
  std::string move_refused(const std::string& product, std::string_view kind, std::int64_t quantity,
                           std::optional<std::string> order = std::nullopt,
                           std::optional<std::string> material = std::nullopt) {
    const auto answer = move(product, kind, quantity, std::move(order), std::move(material));
    EXPECT_TRUE(answer.is_string()) << "applied: " << kind << " " << quantity;
    // substr(4) drops the "err:" prefix, so callers compare the bare sentence against the
    // constants above.
    return answer.is_string() ? answer.get<std::string>().substr(4) : "";
  }
  std::int64_t balance(const std::string& product) {
    // Balances are in thousandths, matching the three-decimal rule, so 3000 here is three units.
    return number("SELECT balance_milli FROM inventory_product_balances WHERE id='" + product + "'");
  }
  // Takes the most recently inserted movement by rowid. This includes the movement written by
  // stock().
  std::string last_movement() { return scalar("SELECT id FROM inventory_movements ORDER BY rowid DESC LIMIT 1"); }
  // The version checked is that of the movement's product, so the product is looked up first.
  // purchase_expected_version is sent as null unless given, and a purchase receipt needs it.
  json reverse(const std::string& movement, std::optional<std::int64_t> purchase_version = std::nullopt) {
    const auto product = scalar("SELECT product_id FROM inventory_movements WHERE id='" + movement + "'");
    return change("movement_reverse", movement, version_of("inventory_products", product),
                  {{"notes", "Estorno de teste"},
                   {"purchase_expected_version", purchase_version ? json(*purchase_version) : json(nullptr)}});
  }
};

// After the 4000 reservation, 6000 of the 10000 is available. A 6001 exit hits the reserved rule.
// A 10001 exit exceeds the whole balance, so the negative rule answers instead.
TEST_F(Movements, ExitsTakeOnlyWhatIsThereAndNotWhatIsReserved) {
  const auto free = add_product("LIVRE");
  stock(free, 3000);
  EXPECT_TRUE(move(free, "out", 3000).is_object());  // down to zero
  EXPECT_EQ(move_refused(free, "out", 1), kNegative);
  EXPECT_EQ(move_refused(free, "adjustment", -1), kNegative);

  const auto held = add_product("RESERVADO");
  stock(held, 10000);
  reserve(held, 4000);
  EXPECT_EQ(move_refused(held, "out", 6001), kReserved);
  EXPECT_EQ(move_refused(held, "out", 10001), kNegative);  // beyond the whole balance
  EXPECT_TRUE(move(held, "out", 6000).is_object());
  EXPECT_EQ(balance(held), 4000);
  // Two stock() entries plus the two accepted exits make 4; refused movements leave no row.
  EXPECT_EQ(number("SELECT count(*) FROM inventory_movements"), 4);
}

// The raw insert bypasses the service. With a balance of 1000 and an exit of 1001, the trigger
// answers reservation_insufficient_available even though nothing is reserved. The service
// therefore tests for a negative balance itself before the schema can answer.
TEST_F(Movements, TheSchemaReportsANegativeBalanceAsReservedStockWhichIsWhyItIsCheckedFirst) {
  // Of the before-insert triggers of one table, SQLite runs the one created last first:
  // inventory_preserve_reserved (migration 15) before inventory_no_negative (migration 10).
  const auto product = add_product("P-1");
  stock(product, 1000);
  // The movement row below points at event 'ev-x', so that event is written first.
  exec("INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
       "VALUES('ev-x','req-x','{}','x','x','{}','" + std::string(kStockClerk) + "','Ana')");
  const auto attempt = "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) VALUES"
                       "('m-x','" + product + "',-1001,'out','ev-x','Saída')";
  // The raw connection is used so that the trigger's own message reaches sqlite3_errmsg without
  // being turned into a sentence.
  auto guard = db::lock_database(*database_);
  ASSERT_TRUE(guard);
  ASSERT_NE(sqlite3_exec(guard->connection(), attempt.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_STREQ(sqlite3_errmsg(guard->connection()), "reservation_insufficient_available");
}

TEST_F(Movements, KindsQuantitiesAndOrderLinks) {
  const auto product = add_product("P-1");
  stock(product, 10000);
  // A well-formed id that matches no order, so the refusal is about existence and not format.
  const std::string missing_order = "0b000000-0000-4000-8000-0000000000ff";
  // Every movement here is refused, so the balance stays at 10000 for the accepted adjustments
  // below. Kinds are case-sensitive, and an adjustment of 0 or beyond 1,000,000,000 is invalid.
  // Manual entries and adjustments may not name an order or a material. An exit's material must
  // belong to the named order and share the product's unit.
  const std::pair<json, std::string> rows[] = {
      {move(product, "adjustment", 0), "Ajuste inválido."},
      {move(product, "adjustment", 1'000'000'001), "Ajuste inválido."},
      {move(product, "Out", 1000), "Movimentação inválida."},
      {move(product, "out", 0), "Quantidade deve ser positiva e ter no máximo três casas decimais."},
      {move(product, "in", 1'000'000'001), "Quantidade deve ser positiva e ter no máximo três casas decimais."},
      {move(product, "in", 1000, missing_order), "OS não encontrada."},
      {move(product, "in", 1000, std::string(kOpenOrder)), "Entrada/ajuste manual não deve ter vínculo de OS."},
      {move(product, "adjustment", 1000, std::nullopt, std::string(kUnitMaterial)),
       "Entrada/ajuste manual não deve ter vínculo de OS."},
      {move(product, "out", 1000, std::string("OS-1")), "Identificador inválido."},
      {move(product, "return", 1000), "Devolução exige a OS de origem."},
      {move(product, "out", 1000, std::string(kOpenOrder), std::string(kLiterMaterial)),
       "Material deve pertencer à OS e usar a mesma unidade do produto."},
      {move(product, "out", 1000, std::string(kOpenOrder), std::string(kOtherMaterial)),
       "Material deve pertencer à OS e usar a mesma unidade do produto."},
      {move(product, "out", 1000, std::nullopt, std::string(kUnitMaterial)),
       "Material deve pertencer à OS e usar a mesma unidade do produto."},
  };
  for (const auto& [answer, sentence] : rows) EXPECT_EQ(answer, json("err:" + sentence));
  // Adjustments at exactly plus and minus 1,000,000,000 cancel out, then -10000 empties the
  // starting 10000, giving 0.
  EXPECT_TRUE(move(product, "adjustment", 1'000'000'000).is_object());
  EXPECT_TRUE(move(product, "adjustment", -1'000'000'000).is_object());
  EXPECT_TRUE(move(product, "adjustment", -10000).is_object());
  EXPECT_EQ(balance(product), 0);
}

TEST_F(Movements, ReturnsGiveBackOnlyWhatLeftForTheOrderAndMaterial) {
  const auto product = add_product("P-1");
  stock(product, 20000);
  const std::string order(kOpenOrder), material(kUnitMaterial);
  // Returns are bounded per order and material: 5000 went out and 2000 came back, so at most 3000
  // can be returned. 3001 is refused.
  ASSERT_TRUE(move(product, "out", 5000, order, material).is_object());
  ASSERT_TRUE(move(product, "return", 2000, order, material).is_object());
  EXPECT_EQ(move_refused(product, "return", 3001, order, material),
            "Devolução excede a quantidade saída para a OS/material.");
  // A return with no material matches no exit, which was booked with one, so even 1 is too much.
  EXPECT_EQ(move_refused(product, "return", 1, order), "Devolução excede a quantidade saída para a OS/material.");
  // What a reservation consumed is given back only by reversing the consumption.
  const auto reservation = reserve(product, 1000);
  ASSERT_TRUE(change("reservation_consume", reservation, 1,
                     {{"quantity_milli", 1000}, {"notes", "Aplicado"},
                      {"product_expected_version", version_of("inventory_products", product)}})
                  .is_object());
  // Consuming the reservation did not add to what may be returned; the limit stays at 3000.
  EXPECT_EQ(move_refused(product, "return", 3001, order, material),
            "Devolução excede a quantidade saída para a OS/material.");
  // A completed order refuses new exits but still takes returns.
  close_order(order, "completed");
  EXPECT_EQ(move_refused(product, "out", 1, order), "OS encerrada não recebe nova saída de peças.");
  ASSERT_TRUE(move(product, "return", 3000, order, material).is_object());  // accepted after completion
  // The newest event's detail holds the balance before and after. A return of 3000 raises it by
  // exactly 3000 and records the new movement's id.
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events ORDER BY sequence DESC LIMIT 1"));
  EXPECT_EQ(detail["before"]["balance_milli"].get<std::int64_t>() + 3000, detail["after"]["balance_milli"]);
  EXPECT_EQ(detail["after"]["balance_milli"], balance(product));
  EXPECT_EQ(detail["after"]["movement_id"], last_movement());
}

TEST_F(Movements, ReversalsUndoOneMovementOnce) {
  const auto product = add_product("P-1");
  stock(product, 5000);
  // The movement written by stock(), the 5000 entry.
  const auto entry = last_movement();
  ASSERT_TRUE(move(product, "out", 4000).is_object());
  // Reversing the 5000 entry would leave 1000 - 5000 = -4000, so it is refused as negative.
  EXPECT_EQ(reverse(entry), json(std::string("err:") + kNegative));  // the stock was used
  const auto exit = last_movement();
  // Undoing the 4000 exit brings the balance back to 5000. The second reversal of it and any
  // reversal of a reversal are refused.
  ASSERT_TRUE(reverse(exit).is_object());
  const auto reversal = last_movement();
  EXPECT_EQ(reverse(exit), json("err:Movimentação já estornada."));
  EXPECT_EQ(reverse(reversal), json("err:Não é permitido estornar um estorno."));
  EXPECT_EQ(balance(product), 5000);
  // Movement ids are matched case-sensitively: an upper-cased copy of a real id is not found.
  std::string upper = exit;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(change("movement_reverse", upper, version_of("inventory_products", product), {{"notes", "Estorno"}}),
            json("err:Registro não encontrado."));

  // An exit to an order whose material saw a return is not reversed again.
  ASSERT_TRUE(move(product, "out", 2000, std::string(kOpenOrder), std::string(kUnitMaterial)).is_object());
  const auto order_exit = last_movement();
  ASSERT_TRUE(move(product, "return", 500, std::string(kOpenOrder), std::string(kUnitMaterial)).is_object());
  // The return is reversed, but its row still blocks a reversal of the order's exit, as the
  // refusal below shows.
  ASSERT_TRUE(reverse(last_movement()).is_object());  // even a reversed return counts
  EXPECT_EQ(reverse(order_exit),
            json("err:Há devoluções nesta OS/material. Não estorne novamente a saída; confira o histórico."));

  // The reversed flag is 1 only on the exit that was undone. It is 0 on the reversal itself and on
  // the exit whose reversal was refused.
  const auto ws = ok("load_inventory", nullptr);
  std::map<std::string, std::int64_t> reversed_flags;
  for (const auto& row : ws["movements"]) reversed_flags[row["id"]] = row["reversed"];
  EXPECT_EQ(reversed_flags[exit], 1);
  EXPECT_EQ(reversed_flags[reversal], 0);
  EXPECT_EQ(reversed_flags[order_exit], 0);
  // Refused reversals wrote no event, so the earliest movement_reverse event is the exit's. It
  // keeps the whole exit in before and only the new movement id in after.
  const auto detail = json::parse(scalar("SELECT detail FROM inventory_events WHERE action='movement_reverse' "
                                         "ORDER BY sequence LIMIT 1"));
  EXPECT_EQ(detail["before"]["id"], exit);
  EXPECT_EQ(detail["after"], (json{{"movement_id", reversal}}));
}

}  // namespace
}  // namespace velno::test
