// Maintenance identity, inventory indexes and the reversal date rule (migration 13), and the
// commercial details of inventory products (migration 14).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

// Builds an INSERT into finance_entries for account a1 and title rec1 under event fev. The
// arguments are spliced into the SQL text, so ids and dates must hold no quote. An empty
// `reverses` writes NULL as reverses_id; any other id is written quoted, whether or not that entry
// exists.
std::string entry(const std::string& id, const std::string& kind, long long signed_cents,
                  long long amount_cents, const std::string& date,
                  const std::string& reverses = "") {
  return "INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, "
         "amount_cents, entry_date, notes, event_id, reverses_id) VALUES ('" + id +
         "', 'a1', 'rec1', '" + kind + "', " + std::to_string(signed_cents) + ", " +
         std::to_string(amount_cents) + ", '" + date + "', 'Pagamento', 'fev', " +
         (reverses.empty() ? "NULL" : "'" + reverses + "'") + ")";
}

// The world at version 13 holds receivable rec1 of 5000 cents and payment pm1 of 2000 cents dated
// 2026-03-02, which each reversal below names or tries to name.
TEST(MaintenanceSchema, AbortCodes) {
  SchemaDb db(13);
  add_order_world(db);
  add_finance_event(db, "fev");
  add_account(db, "a1");
  add_title(db, "rec1", 1, "receivable", 5000);
  db.exec(entry("pm1", "payment", 2000, 2000, "2026-03-02"));
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {"DELETE FROM app_maintenance", "maintenance_identity_required"},
      {entry("rv1", "payment_reversal", -500, -500, "2026-03-01", "pm1"), "finance_reversal_date"},
      // Too early and too large at once: the date rule is the newest guard and runs first.
      {entry("rv2", "payment_reversal", -2500, -2500, "2026-03-01", "pm1"),
       "finance_reversal_date"},
  };
  // Each statement must abort with its code; a refused write leaves no row behind, so the writes
  // after the loop meet pm1 alone.
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
  // Dated the same day as its payment the reversal passes.
  db.exec(entry("rv3", "payment_reversal", -500, -500, "2026-03-02", "pm1"));
  // A reversal naming no entry is left to the older guards.
  EXPECT_ABORT(db, entry("rv4", "payment_reversal", -500, -500, "2026-03-01", "nope"),
               "finance_reversal_exceeds_original");
}

// Migration 13 seeds app_maintenance with one row: id 1, an empty installation_id and a NULL
// restore_token, as the quote() output shows.
TEST(MaintenanceSchema, IdentityRow) {
  SchemaDb db(13);
  EXPECT_EQ(db.scalar("SELECT id || '|' || quote(installation_id) || '|' || "
                      "quote(restore_token) FROM app_maintenance"),
            "1|''|NULL");
  EXPECT_EXT_CODE(db, "INSERT INTO app_maintenance (id) VALUES (2)", SQLITE_CONSTRAINT_CHECK);
  // printf('%.35c', 'a') yields 35 copies of 'a', and that value is refused; the two values
  // written below are 36 characters each and pass.
  EXPECT_EXT_CODE(db, "UPDATE app_maintenance SET installation_id = printf('%.35c', 'a')",
                  SQLITE_CONSTRAINT_CHECK);
  // An empty restore_token is refused by a CHECK, although the seeded NULL is accepted.
  EXPECT_EXT_CODE(db, "UPDATE app_maintenance SET restore_token = ''", SQLITE_CONSTRAINT_CHECK);
  db.exec("UPDATE app_maintenance SET installation_id = '3f1c2a4e-8b7d-4c6e-9a1b-2d3e4f5a6b7c', "
          "restore_token = '0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d'");
  // The refused insert added nothing, so the seeded row is still the only one.
  EXPECT_EQ(db.count("SELECT count(*) FROM app_maintenance"), 1);
}

TEST(MaintenanceSchema, ProductDetailsDefaultToUnknown) {
  SchemaDb db(13);
  add_product(db, "old");
  // The product is written before migration 14 runs, so its new columns get the values the
  // migration gives to existing rows.
  db.migrate(13, 14);
  EXPECT_EQ(db.scalar("SELECT product_type || '|' || category || '|' || manufacturer_reference "
                      "|| '|' || location || '|' || quote(acquisition_cost_cents) || '|' || "
                      "quote(suggested_price_cents) FROM inventory_products WHERE id = 'old'"),
            "unclassified||||NULL|NULL");
  // Both bounds written here are accepted; the refused list then tries one cent above 9000000000
  // and one below 0.
  db.exec("UPDATE inventory_products SET product_type = 'part', category = 'Freios', "
          "suggested_price_cents = 9000000000, acquisition_cost_cents = 0 WHERE id = 'old'");
  const struct {
    const char* assignment;
  } refused[] = {
      {"suggested_price_cents = 9000000001"},
      {"acquisition_cost_cents = -1"},
      {"product_type = 'service'"},
      {"category = printf('%.81c', 'c')"},
      {"location = printf('%.121c', 'l')"},
  };
  // The assignments carry no WHERE, so each one targets every product, here only 'old'; category
  // and location get strings of 81 and 121 characters from printf.
  for (const auto& r : refused) {
    EXPECT_EXT_CODE(db, std::string("UPDATE inventory_products SET ") + r.assignment,
                    SQLITE_CONSTRAINT_CHECK);
  }
  // The category index compares without letter case.
  EXPECT_EQ(db.scalar("SELECT sql FROM sqlite_schema WHERE name = 'inventory_products_category'"),
            "CREATE INDEX inventory_products_category "
            "ON inventory_products(category COLLATE NOCASE)");
}

}  // namespace
}  // namespace velno::test
