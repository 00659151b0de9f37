// Stock reservations, their entries and the balance views (migration 15).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

std::string event(const std::string& id) {
  return "INSERT INTO inventory_events (id, request_id, command, entity_id, action, detail, "
         "employee_id, employee_name) VALUES ('" + id + "', 'req-" + id +
         "', '{}', 'p1', 'reservation', '{}', 'e1', 'Ana Souza'); ";
}

// A reservation of p1 for `order` (material m1 when the order is o1) with its "reserve" entry
// `id` + "-e", written as the inventory commands write it: reservation first, one event.
std::string reserve(const std::string& id, long long quantity, const std::string& order = "o1") {
  const std::string material = order == "o1" ? "'m1'" : "NULL";
  return "BEGIN; " + event("ev-" + id) +
         "INSERT INTO inventory_reservations (id, product_id, order_id, material_id, "
         "initial_entry_id) VALUES ('" + id + "', 'p1', '" + order + "', " + material + ", '" +
         id + "-e'); INSERT INTO inventory_reservation_entries (id, reservation_id, kind, "
         "quantity_milli, event_id, notes) VALUES ('" + id + "-e', '" + id + "', 'reserve', " +
         std::to_string(quantity) + ", 'ev-" + id + "', 'Reserva'); COMMIT;";
}

// An entry without a movement ("release"), under an event of its own.
std::string release(const std::string& id, const std::string& reservation, long long quantity) {
  return "BEGIN; " + event("ev-" + id) +
         "INSERT INTO inventory_reservation_entries (id, reservation_id, kind, quantity_milli, "
         "event_id, notes) VALUES ('" + id + "', '" + reservation + "', 'release', " +
         std::to_string(quantity) + ", 'ev-" + id + "', 'Liberação'); COMMIT;";
}

// The entry `id` of `kind` paired with the movement "mv-" + id, entry first. A consumption's
// movement is an "out" of o1/m1; an undo's is a "reversal" of `reverses`. `movement_event`
// lets a test give the movement another event than its entry.
std::string paired(const std::string& id, const std::string& reservation, const std::string& kind,
                   long long quantity, const std::string& reverses = "",
                   const std::string& movement_event = "") {
  const bool consume = kind == "consume";
  const std::string ev = "ev-" + id;
  return "BEGIN; " + event(ev) +
         (movement_event.empty() || movement_event == ev ? "" : event(movement_event)) +
         "INSERT INTO inventory_reservation_entries (id, reservation_id, kind, quantity_milli, "
         "movement_id, event_id, notes) VALUES ('" + id + "', '" + reservation + "', '" + kind +
         "', " + std::to_string(quantity) + ", 'mv-" + id + "', '" + ev + "', 'Baixa'); "
         "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, order_id, "
         "material_id, reverses_id, event_id, notes, reservation_entry_id) VALUES ('mv-" + id +
         "', 'p1', " + std::to_string(consume ? -quantity : quantity) + ", '" +
         (consume ? "out" : "reversal") + "', 'o1', 'm1', " +
         (reverses.empty() ? "NULL" : "'" + reverses + "'") + ", '" +
         (movement_event.empty() ? ev : movement_event) + "', 'Baixa', '" + id + "'); COMMIT;";
}

// The world of migration 8 (open order o1 with material m1 in units), product "p1" with a
// balance of 5 units and reservation "r1" of 3 units for o1/m1.
class ReservationSchema : public ::testing::Test {
 protected:
  ReservationSchema() : db(15) {
    add_order_world(db);
    add_product(db, "p1");
    add_movement(db, "mv1", "p1", 5000);
    db.exec(reserve("r1", 3000));
  }
  // Runs a statement that must abort with `code`, then leaves no transaction open.
  void expect_abort(const std::string& sql, const char* code) {
    EXPECT_ABORT(db, sql, code);
    if (sqlite3_get_autocommit(db.handle()) == 0) db.exec("ROLLBACK");
  }
  std::string balances() {
    return db.scalar("SELECT balance_milli || '/' || reserved_milli FROM "
                     "inventory_product_balances WHERE id = 'p1'");
  }
  SchemaDb db;
};

TEST_F(ReservationSchema, AbortCodes) {
  add_order(db, "o2", 2, "c1", "v1");
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {reserve("x1", 1000, "o2"), "reservation_invalid_origin"},
      {release("x2", "r1", 3001), "reservation_invalid_balance_or_state"},
      {reserve("x3", 2001), "reservation_insufficient_available"},
      {"BEGIN; " + event("ev-x4") +
           "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, order_id, "
           "material_id, event_id, notes, reservation_entry_id) VALUES ('mv-x4', 'p1', -1000, "
           "'out', 'o1', 'm1', 'ev-x4', 'Baixa', 'x4'); COMMIT;",
       "reservation_movement_mismatch"},
      {"UPDATE service_orders SET status = 'cancelled' WHERE id = 'o1'",
       "reservation_release_before_closing"},
      {"UPDATE service_order_materials SET unit = 'kg' WHERE id = 'm1'",
       "reservation_material_unit_frozen"},
      {"UPDATE inventory_reservations SET created_at = 'x'", "reservation_history_immutable"},
      {"DELETE FROM inventory_reservations", "reservation_history_immutable"},
      {"UPDATE inventory_reservation_entries SET notes = 'Outra'", "reservation_history_immutable"},
      {"DELETE FROM inventory_reservation_entries", "reservation_history_immutable"},
  };
  for (const auto& c : cases) expect_abort(c.sql, c.code);
  EXPECT_EQ(balances(), "5000/3000");
}

TEST_F(ReservationSchema, AvailableStockBoundsReservationsAndMovements) {
  expect_abort(reserve("r2", 2500), "reservation_insufficient_available");
  // An untied "out" may not eat into reserved stock, nor may any movement go below zero.
  expect_abort("INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, event_id, "
               "notes) VALUES ('o', 'p1', -2500, 'out', 'ev-mv1', 'Saída')",
               "reservation_insufficient_available");
  db.exec(paired("c1", "r1", "consume", 1000));
  EXPECT_EQ(balances(), "4000/2000");
  db.exec(reserve("r2", 2000));
  EXPECT_EQ(balances(), "4000/4000");
  // A product that does not exist has no balance row: the older guard reports it.
  expect_abort("INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, event_id, "
               "notes) VALUES ('o', 'nope', -1, 'out', 'ev-mv1', 'Saída')",
               "inventory_negative_stock");
}

TEST_F(ReservationSchema, EntriesAndMovementsNameEachOther) {
  // The movement with another event than its entry.
  expect_abort(paired("c1", "r1", "consume", 1000, "", "ev-other"),
               "reservation_movement_mismatch");
  // An entry written after a movement that does not name it.
  expect_abort("BEGIN; " + event("ev-c2") +
                   "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, "
                   "order_id, material_id, event_id, notes) VALUES ('mv-c2', 'p1', -1000, 'out', "
                   "'o1', 'm1', 'ev-c2', 'Baixa'); INSERT INTO inventory_reservation_entries (id, "
                   "reservation_id, kind, quantity_milli, movement_id, event_id, notes) VALUES "
                   "('c2', 'r1', 'consume', 1000, 'mv-c2', 'ev-c2', 'Baixa'); COMMIT;",
               "reservation_movement_mismatch");
  // A consumption of another quantity than its entry's.
  auto short_out = paired("c3", "r1", "consume", 1000);
  short_out.replace(short_out.find("-1000"), 5, "-900");
  expect_abort(short_out, "reservation_movement_mismatch");
  db.exec(paired("c4", "r1", "consume", 1000));
  // A consumption is undone only through its reservation.
  expect_abort("BEGIN; " + event("ev-u") +
                   "INSERT INTO inventory_movements (id, product_id, quantity_milli, kind, "
                   "order_id, material_id, reverses_id, event_id, notes) VALUES ('mv-u', 'p1', "
                   "1000, 'reversal', 'o1', 'm1', 'mv-c4', 'ev-u', 'Estorno'); COMMIT;",
               "reservation_movement_mismatch");
  db.exec(paired("u1", "r1", "reverse_reserve", 1000, "mv-c4"));
  EXPECT_EQ(balances(), "5000/3000");
}

TEST_F(ReservationSchema, ReservationStateRules) {
  expect_abort(release("l1", "r1", 3001), "reservation_invalid_balance_or_state");
  // A second "reserve" entry is not the reservation's initial one.
  expect_abort("BEGIN; " + event("ev-l2") +
                   "INSERT INTO inventory_reservation_entries (id, reservation_id, kind, "
                   "quantity_milli, event_id, notes) VALUES ('l2', 'r1', 'reserve', 1, 'ev-l2', "
                   "'Reserva'); COMMIT;",
               "reservation_invalid_balance_or_state");
  // Undoing back into the available stock is for closed orders only.
  db.exec(paired("c1", "r1", "consume", 1000));
  expect_abort(paired("u1", "r1", "reverse_available", 1000, "mv-c1"),
               "reservation_invalid_balance_or_state");
  // Archived products take no new consumption.
  db.exec("UPDATE inventory_products SET archived_at = '2026-03-05T10:00:00.000Z' WHERE id = 'p1'");
  expect_abort(paired("c2", "r1", "consume", 1000), "reservation_invalid_balance_or_state");
  expect_abort(reserve("r2", 1000), "reservation_invalid_origin");
  db.exec(release("l3", "r1", 2000));
}

TEST_F(ReservationSchema, ClosingTheOrder) {
  db.exec(paired("c1", "r1", "consume", 1000));
  db.exec(release("l1", "r1", 1000));
  // Still 1 unit held: the order cannot be cancelled, not even with a blocked task, whose
  // rule is older.
  db.exec("INSERT INTO service_order_task_production (task_id, block_reason, block_notes, "
          "blocked_at, blocked_by, blocked_name) VALUES ('t1', 'parts', 'Aguardando peça', "
          "'2026-03-02T10:00:00.000Z', 'e1', 'Ana Souza')");
  const auto cancel = "UPDATE service_orders SET status = 'cancelled' WHERE id = 'o1'";
  expect_abort(cancel, "reservation_release_before_closing");
  db.exec(release("l2", "r1", 1000));
  expect_abort(cancel, "production_clear_blocks_before_cancel");
  db.exec("UPDATE service_order_task_production SET block_reason = NULL, block_notes = NULL, "
          "blocked_at = NULL, blocked_by = NULL, blocked_name = NULL WHERE task_id = 't1'");
  db.exec(cancel);
  // After closing: nothing is reserved again, a consumption comes back as available stock once.
  expect_abort(paired("u1", "r1", "reverse_reserve", 1000, "mv-c1"),
               "reservation_invalid_balance_or_state");
  db.exec(paired("u2", "r1", "reverse_available", 1000, "mv-c1"));
  EXPECT_EQ(balances(), "5000/0");
  EXPECT_EXT_CODE(db, paired("u3", "r1", "reverse_available", 1000, "mv-c1"),
                  SQLITE_CONSTRAINT_UNIQUE);
  db.exec("ROLLBACK");
  // The material of a reservation keeps its unit for good: that rule is newer than the closed
  // order's freeze and is the one reported.
  expect_abort("UPDATE service_order_materials SET unit = 'kg' WHERE id = 'm1'",
               "reservation_material_unit_frozen");
}

TEST_F(ReservationSchema, MaterialOfAReleasedReservationKeepsItsUnit) {
  db.exec(release("l1", "r1", 3000));
  expect_abort("UPDATE service_order_materials SET unit = 'kg' WHERE id = 'm1'",
               "reservation_material_unit_frozen");
  // Rewriting the same unit is no change.
  db.exec("UPDATE service_order_materials SET unit = 'unit', notes = 'Conferido' WHERE id = 'm1'");
}

TEST_F(ReservationSchema, Origins) {
  add_order(db, "o2", 2, "c1", "v1");
  expect_abort(reserve("r2", 1000, "o2"), "reservation_invalid_origin");
  move_order(db, "o2", {"open", "waiting_parts"});
  db.exec(reserve("r2", 1000, "o2"));
  // A material of another order, or in another unit than the product's.
  add_material(db, "m2", "o2");
  expect_abort("BEGIN; " + event("ev-r3") +
                   "INSERT INTO inventory_reservations (id, product_id, order_id, material_id, "
                   "initial_entry_id) VALUES ('r3', 'p1', 'o1', 'm2', 'r3-e'); COMMIT;",
               "reservation_invalid_origin");
  expect_abort("BEGIN; INSERT INTO inventory_reservations (id, product_id, order_id, material_id, "
               "initial_entry_id) VALUES ('r3', 'p1', 'o2', 'm2', 'r3-e'); COMMIT;",
               "reservation_invalid_origin");
  // A reservation without its "reserve" entry fails its deferred reference at commit.
  db.exec("BEGIN; INSERT INTO inventory_reservations (id, product_id, order_id, "
          "initial_entry_id) VALUES ('r4', 'p1', 'o1', 'r4-e')");
  EXPECT_EXT_CODE(db, "COMMIT", SQLITE_CONSTRAINT_FOREIGNKEY);
  db.exec("ROLLBACK");
}

TEST_F(ReservationSchema, BalanceViews) {
  db.exec(paired("c1", "r1", "consume", 1000));
  db.exec(release("l1", "r1", 500));
  EXPECT_EQ(db.scalar("SELECT remaining_milli || '/' || version || '/' || original_milli || '/' "
                      "|| material_id FROM inventory_reservation_balances WHERE id = 'r1'"),
            "1500/3/3000/m1");
  EXPECT_EQ(db.scalar("SELECT group_concat(delta_milli, ',') FROM (SELECT delta_milli FROM "
                      "inventory_reservation_entries ORDER BY rowid)"),
            "3000,-1000,-500");
  EXPECT_EQ(balances(), "4000/1500");
  // Archived products and products without movements have their row too.
  add_product(db, "p2");
  db.exec("UPDATE inventory_products SET archived_at = '2026-03-05T10:00:00.000Z' WHERE id = 'p2'");
  EXPECT_EQ(db.scalar("SELECT balance_milli || '/' || reserved_milli FROM "
                      "inventory_product_balances WHERE id = 'p2'"),
            "0/0");
  // The generated delta is never written.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO inventory_reservation_entries (id, reservation_id, kind, "
                  "quantity_milli, delta_milli, event_id, notes) VALUES ('z', 'r1', 'release', 1, "
                  "-1, 'ev-z', 'Liberação')",
                  SQLITE_ERROR);
}

}  // namespace
}  // namespace velno::test
