// Inventory products, suppliers, purchases and the stock ledger (migration 10).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

// One movement of `kind` under the fixture's inventory event "ev".
std::string movement(const std::string& id, const std::string& product, long long quantity,
                     const std::string& kind, const std::string& extra_columns = "",
                     const std::string& extra_values = "") {
  return "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, event_id, "
         "notes" + extra_columns + ") VALUES ('" + id + "', '" + product + "', " +
         std::to_string(quantity) + ", '" + kind + "', 'ev', 'Movimento de teste'" +
         extra_values + ")";
}

// A receipt of a purchase item: a "purchase" movement naming the item.
std::string receipt(const std::string& id, const std::string& item, long long quantity) {
  return movement(id, "p1", quantity, "purchase", ", purchase_item_id", ", '" + item + "'");
}

// The world of migration 8, the inventory event "ev", product "p1" (units) with 5 units in
// stock, product "p2" (liters),
// supplier "s1", the draft purchase "po1" without items and the ordered purchase "po2" with
// item "pi1" (5 units of p1) and item "pi2" (2 units of p1), nothing received yet.
class InventorySchema : public ::testing::Test {
 protected:
  explicit InventorySchema(int version = 10) : db(version) {
    add_order_world(db);
    add_inventory_event(db, "ev");
    add_product(db, "p1");
    add_product(db, "p2", "liter");
    add_movement(db, "mv1", "p1", 5000);
    db.exec("INSERT INTO suppliers (id, name) VALUES ('s1', 'Auto Peças Sul')");
    db.exec("INSERT INTO purchase_orders (id, number, supplier_id, supplier_name) VALUES "
            "('po1', 1, 's1', 'Auto Peças Sul'), ('po2', 2, 's1', 'Auto Peças Sul')");
    db.exec("INSERT INTO purchase_items (id, purchase_id, product_id, description, unit, "
            "quantity_milli, unit_cost_cents) VALUES "
            "('pi1', 'po2', 'p1', 'Filtro', 'unit', 5000, 1500), "
            "('pi2', 'po2', 'p1', 'Filtro', 'unit', 2000, 1500)");
    db.exec("UPDATE purchase_orders SET status = 'ordered' WHERE id = 'po2'");
  }
  SchemaDb db;
};

TEST_F(InventorySchema, AbortCodes) {
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {movement("x1", "p1", -5001, "out"), "inventory_negative_stock"},
      {movement("x2", "p1", 1000, "in", ", material_id", ", 'm1'"),
       "inventory_material_unit_or_order"},
      {movement("x3", "p1", 5000, "reversal", ", reverses_id", ", 'mv1'"),
       "inventory_invalid_reversal"},
      {"UPDATE inventory_movements SET notes = 'Outra nota' WHERE id = 'mv1'",
       "inventory_history_immutable"},
      {"DELETE FROM inventory_movements WHERE id = 'mv1'", "inventory_history_immutable"},
      {"UPDATE inventory_events SET action = 'x'", "inventory_history_immutable"},
      {"DELETE FROM inventory_events", "inventory_history_immutable"},
      {"DELETE FROM inventory_products WHERE id = 'p2'", "inventory_product_archive_only"},
      {"UPDATE inventory_products SET unit = 'kg' WHERE id = 'p2'", "inventory_unit_frozen"},
      {"DELETE FROM suppliers WHERE id = 's1'", "supplier_archive_only"},
      {"DELETE FROM purchase_orders WHERE id = 'po1'", "purchase_no_delete"},
      {"INSERT INTO purchase_items (id, purchase_id, product_id, description, unit, "
       "quantity_milli, unit_cost_cents) VALUES ('pi3', 'po2', 'p1', 'Filtro', 'unit', 1000, 0)",
       "purchase_items_frozen"},
      {"UPDATE purchase_items SET unit_cost_cents = 1 WHERE id = 'pi1'", "purchase_items_frozen"},
      {"DELETE FROM purchase_items WHERE id = 'pi1'", "purchase_items_frozen"},
      {receipt("x4", "pi1", 5001), "purchase_receipt_exceeds_remaining"},
      {"UPDATE purchase_orders SET status = 'draft' WHERE id = 'po2'",
       "purchase_transition_invalid"},
      {"UPDATE purchase_orders SET notes = 'Urgente' WHERE id = 'po2'", "purchase_frozen"},
      {"UPDATE purchase_orders SET status = 'ordered' WHERE id = 'po1'",
       "purchase_status_receipt_mismatch"},
  };
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
  EXPECT_EQ(db.count("SELECT count(*) FROM inventory_movements"), 1);
}

TEST_F(InventorySchema, BalanceStaysWithinItsBounds) {
  // The whole balance may leave, not a thousandth more.
  EXPECT_ABORT(db, movement("out2", "p1", -5001, "out"), "inventory_negative_stock");
  db.exec(movement("out1", "p1", -5000, "out"));
  EXPECT_ABORT(db, movement("adj", "p1", -1, "adjustment"), "inventory_negative_stock");

  // Filling p2 to exactly 9000000000000 thousandths takes 9000 movements of the largest size.
  // The two balance guards sum the ledger at every insert, so they are set aside for the load
  // and put back from their own definitions afterwards.
  const auto no_negative =
      db.scalar("SELECT sql FROM sqlite_schema WHERE name = 'inventory_no_negative'");
  const auto stock_limit =
      db.scalar("SELECT sql FROM sqlite_schema WHERE name = 'inventory_stock_limit'");
  db.exec("DROP TRIGGER inventory_no_negative; DROP TRIGGER inventory_stock_limit");
  db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
          "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, event_id, notes) "
          "SELECT 'bulk-' || i, 'p2', 1000000000, 'in', 'ev', 'Carga' FROM n");
  db.exec(no_negative);
  db.exec(stock_limit);
  EXPECT_ABORT(db, movement("over", "p2", 1, "adjustment"), "inventory_stock_limit");
  db.exec(movement("under", "p2", -1, "adjustment"));
}

TEST_F(InventorySchema, MovementShapeByKind) {
  const struct {
    std::string sql;
  } refused[] = {
      {movement("k1", "p1", -1000, "in")},
      {movement("k2", "p1", 1000, "out")},
      {movement("k3", "p1", -1000, "return")},
      {movement("k5", "p1", 1000, "in", ", purchase_item_id", ", 'pi1'")},  // item on an entry
      {movement("k6", "p1", 0, "adjustment")},
      {movement("k7", "p1", 1000000001, "adjustment")},
      {movement("k8", "p1", 1000, "teleport")},
  };
  for (const auto& r : refused) EXPECT_EXT_CODE(db, r.sql, SQLITE_CONSTRAINT_CHECK);
  // A receipt without its item meets the receipt guard before the table rule.
  EXPECT_ABORT(db, movement("k4", "p1", 1000, "purchase"), "purchase_receipt_exceeds_remaining");
  // Notes need three characters once trimmed.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, "
                  "event_id, notes) VALUES ('k9', 'p1', 1000, 'in', 'ev', '  ab ')",
                  SQLITE_CONSTRAINT_CHECK);
  db.exec(movement("k10", "p1", -1000, "adjustment"));
}

TEST_F(InventorySchema, MaterialMovementsNeedTheirOrderAndUnit) {
  EXPECT_ABORT(db, movement("a", "p1", 1000, "return", ", material_id", ", 'm1'"),
               "inventory_material_unit_or_order");
  // A liter product cannot serve a material counted in units.
  db.exec(movement("l1", "p2", 3000, "in"));
  EXPECT_ABORT(db, movement("b", "p2", -1000, "out", ", order_id, material_id", ", 'o1', 'm1'"),
               "inventory_material_unit_or_order");
  db.exec(movement("c", "p1", -1000, "out", ", order_id, material_id", ", 'o1', 'm1'"));
  // An order without a material is not tested further.
  db.exec(movement("d", "p1", -1000, "out", ", order_id", ", 'o1'"));
}

TEST_F(InventorySchema, ReversalsMirrorOneMovementOnce) {
  db.exec(movement("out1", "p1", -2000, "out", ", order_id, material_id", ", 'o1', 'm1'"));
  // Same sign, or without the material of the reversed movement: no mirror.
  EXPECT_ABORT(db,
               movement("r0", "p1", -2000, "reversal", ", reverses_id, order_id, material_id",
                        ", 'out1', 'o1', 'm1'"),
               "inventory_invalid_reversal");
  EXPECT_ABORT(db,
               movement("r0", "p1", 2000, "reversal", ", reverses_id, order_id",
                        ", 'out1', 'o1'"),
               "inventory_invalid_reversal");
  db.exec(movement("r1", "p1", 2000, "reversal", ", reverses_id, order_id, material_id",
                   ", 'out1', 'o1', 'm1'"));
  EXPECT_EXT_CODE(db,
                  movement("r2", "p1", 2000, "reversal", ", reverses_id, order_id, material_id",
                           ", 'out1', 'o1', 'm1'"),
                  SQLITE_CONSTRAINT_UNIQUE);
  // A reversal is never reversed.
  EXPECT_ABORT(db,
               movement("r3", "p1", -2000, "reversal", ", reverses_id, order_id, material_id",
                        ", 'r1', 'o1', 'm1'"),
               "inventory_invalid_reversal");
  // A reversal that names no movement is refused by the guard before the table rule.
  EXPECT_ABORT(db, movement("r4", "p1", 1000, "reversal"), "inventory_invalid_reversal");
}

TEST_F(InventorySchema, EventMayFollowItsMovementsWithinTheTransaction) {
  db.exec("BEGIN; INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, event_id, "
          "notes) VALUES ('late', 'p1', 1000, 'in', 'ev-late', 'Entrada'); "
          "INSERT INTO inventory_events (id, request_id, command, entity_id, action, detail, "
          "employee_id, employee_name) VALUES ('ev-late', 'req-late', '{}', 'p1', 'stock_in', "
          "'{}', 'e1', 'Ana Souza'); COMMIT;");
  db.exec("BEGIN; INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, event_id, "
          "notes) VALUES ('orphan', 'p1', 1000, 'in', 'ev-missing', 'Entrada')");
  EXPECT_EXT_CODE(db, "COMMIT", SQLITE_CONSTRAINT_FOREIGNKEY);
  db.exec("ROLLBACK");
  EXPECT_EQ(db.count("SELECT count(*) FROM inventory_movements WHERE id = 'orphan'"), 0);
}

TEST_F(InventorySchema, ReceiptsFollowTheOrderedQuantity) {
  db.exec(receipt("rc1", "pi1", 3000));
  EXPECT_ABORT(db, receipt("rc2", "pi1", 3000), "purchase_receipt_exceeds_remaining");
  // Reversing the first receipt frees the quantity again.
  db.exec(movement("rv1", "p1", -3000, "reversal", ", reverses_id, purchase_item_id",
                   ", 'rc1', 'pi1'"));
  db.exec(receipt("rc2", "pi1", 3000));
  // Another product than the item's, or an item of a draft purchase, is refused.
  EXPECT_ABORT(db, movement("rc3", "p2", 1000, "purchase", ", purchase_item_id", ", 'pi2'"),
               "purchase_receipt_exceeds_remaining");
  db.exec("INSERT INTO purchase_items (id, purchase_id, product_id, description, unit, "
          "quantity_milli, unit_cost_cents) "
          "VALUES ('pi9', 'po1', 'p1', 'Filtro', 'unit', 1000, 0)");
  EXPECT_ABORT(db, receipt("rc4", "pi9", 1000), "purchase_receipt_exceeds_remaining");
}

TEST_F(InventorySchema, StatusFollowsTheReceipts) {
  const auto set_status = [](const char* status) {
    return std::string("UPDATE purchase_orders SET status = '") + status + "' WHERE id = 'po2'";
  };
  db.exec(receipt("rc1", "pi1", 5000));
  // One item fully received and one untouched: only "partial" is the truth.
  EXPECT_ABORT(db, set_status("received"), "purchase_status_receipt_mismatch");
  EXPECT_ABORT(db, set_status("ordered"), "purchase_status_receipt_mismatch");
  db.exec(set_status("partial"));
  db.exec(receipt("rc2", "pi2", 2000));
  db.exec(set_status("received"));
  // Reversing a receipt brings the purchase back to "partial".
  db.exec(movement("rv2", "p1", -2000, "reversal", ", reverses_id, purchase_item_id",
                   ", 'rc2', 'pi2'"));
  db.exec(set_status("partial"));
  // Cancelling keeps what was received and freezes the purchase, even for a no-op update.
  db.exec(set_status("cancelled"));
  EXPECT_ABORT(db, "UPDATE purchase_orders SET version = version WHERE id = 'po2'",
               "purchase_frozen");
  EXPECT_EQ(db.count("SELECT sum(quantity_milli) FROM inventory_movements WHERE product_id = 'p1'"),
            10000);
}

TEST_F(InventorySchema, FullyReceivedCheckIsShadowedByTheReceiptStatus) {
  const auto receive_po2 = "UPDATE purchase_orders SET status = 'received' WHERE id = 'po2'";
  EXPECT_ABORT(db, receive_po2, "purchase_status_receipt_mismatch");
  // The older guard holds the same rule; it is only ever seen without the newer one.
  db.exec("DROP TRIGGER purchase_status_matches_receipts");
  EXPECT_ABORT(db, receive_po2, "purchase_not_fully_received");
}

TEST_F(InventorySchema, DraftPurchasesChangeFreely) {
  db.exec("INSERT INTO purchase_items (id, purchase_id, product_id, description, unit, "
          "quantity_milli, unit_cost_cents) "
          "VALUES ('pi9', 'po1', 'p1', 'Filtro', 'unit', 1000, 0)");
  db.exec("UPDATE purchase_items SET quantity_milli = 2000 WHERE id = 'pi9'");
  db.exec("UPDATE purchase_orders SET notes = 'Urgente', due_date = '2026-04-01' WHERE id = 'po1'");
  db.exec("DELETE FROM purchase_items WHERE id = 'pi9'");
  // Confirming needs at least one item.
  EXPECT_ABORT(db, "UPDATE purchase_orders SET status = 'ordered' WHERE id = 'po1'",
               "purchase_status_receipt_mismatch");
  // A confirmed purchase keeps its header but its status may still move.
  EXPECT_ABORT(db, "UPDATE purchase_orders SET supplier_name = 'Outro' WHERE id = 'po2'",
               "purchase_frozen");
  db.exec("UPDATE purchase_orders SET status = 'cancelled', version = 2 WHERE id = 'po2'");
}

TEST_F(InventorySchema, UniqueKeysOfProductsAndSuppliers) {
  EXPECT_EXT_CODE(db,
                  "INSERT INTO inventory_products (id, sku, name, unit) "
                  "VALUES ('p3', 'P1', 'Outro', 'unit')",
                  SQLITE_CONSTRAINT_UNIQUE);
  db.exec("INSERT INTO suppliers (id, name) VALUES ('s2', 'Sem documento')");
  db.exec("INSERT INTO suppliers (id, name, document) VALUES ('s3', 'Com documento', '123')");
  EXPECT_EXT_CODE(db,
                  "INSERT INTO suppliers (id, name, document) VALUES ('s4', 'Repetido', '123')",
                  SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EXT_CODE(db,
                  "INSERT INTO inventory_products (id, sku, name, unit, minimum_milli) "
                  "VALUES ('p4', 'P4', 'Caro', 'unit', 1000000001)",
                  SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db,
                  "INSERT INTO purchase_items (id, purchase_id, product_id, description, unit, "
                  "quantity_milli, unit_cost_cents) "
                  "VALUES ('pi8', 'po1', 'p1', 'Filtro', 'unit', 1000, 9000000001)",
                  SQLITE_CONSTRAINT_CHECK);
}

}  // namespace
}  // namespace velno::test
