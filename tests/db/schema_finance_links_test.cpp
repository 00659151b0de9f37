// Links of receivable titles to service orders, payment details and the commercial amount of
// titles (migration 16).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

constexpr const char* kAuthorized =
    R"({"amount_cents":5000,"order_id":"o1","authorization":{"representative":"Carlos Dias"}})";

// The charge of `order` by `title`, with its finance event, in one transaction.
std::string link(const std::string& title, const std::string& order, const std::string& revision,
                 const std::string& snapshot) {
  return "BEGIN; INSERT INTO finance_events (id, request_id, command, entity_id, action, detail, "
         "employee_id, employee_name) VALUES ('ev-" + title + "', 'req-link-" + title +
         "', '{}', '" + title + "', 'charge_order', '{}', 'e1', 'Ana Souza'); "
         "INSERT INTO finance_order_links (title_id, order_id, revision_id, commercial_snapshot, "
         "event_id) VALUES ('" + title + "', '" + order + "', " +
         (revision.empty() ? "NULL" : "'" + revision + "'") + ", '" + snapshot + "', 'ev-" +
         title + "'); COMMIT;";
}

// A title for estimate "est1" naming revision `revision` in its source snapshot.
std::string estimate_title(const std::string& id, int number, long long amount,
                           const std::string& revision = "rv1",
                           const std::string& direction = "receivable") {
  return "INSERT INTO finance_titles (id, number, direction, description, amount_cents, "
         "due_date, party_kind, customer_id, party_name, source_kind, source_id, "
         "source_snapshot) VALUES ('" + id + "', " + std::to_string(number) + ", '" + direction +
         "', 'Orçamento 1', " + std::to_string(amount) + ", '2026-03-31', 'customer', 'c1', "
         "'Cliente', 'estimate', 'est1', '{\"revision_id\":\"" + revision + "\"}')";
}

std::string details(const std::string& entry, const std::string& occurred_at,
                    const std::string& method = "pix") {
  return "INSERT INTO finance_payment_details (entry_id, occurred_at, method) VALUES ('" + entry +
         "', '" + occurred_at + "', '" + method + "')";
}

// The world of migration 8 (open order o1 without an estimate), the approved revision "rv1" of
// estimate "est1" with a total of 5000 and the draft order "oe" opened from it; the estimate
// title "te" (5000) linked to oe; the manual receivable "tm" (5000); account "a1" with a
// payment "pm1" of 2000 of tm on 2026-03-02, its details at 10:00 -03:00, and an adjustment.
class FinanceLinkSchema : public ::testing::Test {
 protected:
  FinanceLinkSchema() : db(16) {
    add_order_world(db);
    add_estimate(db, "est1", 1);
    add_revision(db, "rv1", "est1", 1, "c1", "v1");
    db.exec(R"(UPDATE estimate_revisions SET status = 'issued',
               snapshot = '{"totals":{"total":5000}}' WHERE id = 'rv1')");
    approve_revision(db, "rv1");
    db.exec(R"(INSERT INTO service_orders (id, number, request_id, request_payload, customer_id,
               vehicle_id, source_revision_id, source_snapshot, identity) VALUES ('oe', 2,
               'request-oe', '{}', 'c1', 'v1', 'rv1',
               '{"estimate_id":"est1","snapshot":{"totals":{"total":5000}}}', '{}'))");
    db.exec(estimate_title("te", 1, 5000));
    db.exec(link("te", "oe", "rv1", R"({"amount_cents":5000,"order_id":"oe"})"));
    add_title(db, "tm", 2, "receivable", 5000);
    add_finance_event(db, "fev");
    add_account(db, "a1", true);
    db.exec("INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, "
            "amount_cents, entry_date, notes, event_id) VALUES ('pm1', 'a1', 'tm', 'payment', "
            "2000, 2000, '2026-03-02', 'Pagamento', 'fev'), ('adj', 'a1', NULL, 'adjustment', "
            "100, NULL, '2026-03-02', 'Ajuste', 'fev')");
    db.exec(details("pm1", "2026-03-02T10:00:00-03:00"));
  }
  void expect_abort(const std::string& sql, const char* code) {
    EXPECT_ABORT(db, sql, code);
    if (sqlite3_get_autocommit(db.handle()) == 0) db.exec("ROLLBACK");
  }
  SchemaDb db;
};

TEST_F(FinanceLinkSchema, AbortCodes) {
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {link("tm", "o1", "", R"({"amount_cents":5000,"order_id":"o1"})"),
       "finance_order_link_incompatible_or_duplicate"},
      {"UPDATE finance_order_links SET created_at = 'x'", "finance_order_link_immutable"},
      {"DELETE FROM finance_order_links", "finance_order_link_immutable"},
      {estimate_title("t9", 9, 4999), "finance_commercial_authorization_required"},
      {details("adj", "2026-03-02T10:00:00-03:00"), "finance_payment_details_invalid"},
      {"UPDATE finance_payment_details SET method = 'cash'", "finance_payment_details_immutable"},
      {"DELETE FROM finance_payment_details", "finance_payment_details_immutable"},
  };
  for (const auto& c : cases) expect_abort(c.sql, c.code);
}

TEST_F(FinanceLinkSchema, OrderWithoutEstimateNeedsARecordedAuthorization) {
  const struct {
    std::string snapshot;
  } refused[] = {
      {R"({"amount_cents":5000,"authorization":{"representative":"Carlos Dias"}})"},  // no order
      {R"({"amount_cents":5000,"order_id":"o1","authorization":{"representative":"  C  "}})"},
      {R"({"amount_cents":5000,"order_id":"o1","authorization":"Carlos Dias"})"},
      {R"({"amount_cents":4000,"order_id":"o1","authorization":{"representative":"Carlos"}})"},
      {"{not json"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.snapshot);
    expect_abort(link("tm", "o1", "", r.snapshot), "finance_order_link_incompatible_or_duplicate");
  }
  // A draft order without an estimate cannot be charged yet.
  add_order(db, "o3", 3, "c1", "v1");
  add_title(db, "t3", 3, "receivable", 5000);
  expect_abort(link("t3", "o3", "", R"({"amount_cents":5000,"order_id":"o3","authorization":)"
                                    R"({"representative":"Carlos"}})"),
               "finance_order_link_incompatible_or_duplicate");
  // The amount must be a JSON integer: the check refuses 5000.0, which the guard let by.
  EXPECT_EXT_CODE(db,
                  link("tm", "o1", "", R"({"amount_cents":5000.0,"order_id":"o1",)"
                                       R"("authorization":{"representative":"Carlos"}})"),
                  SQLITE_CONSTRAINT_CHECK);
  db.exec("ROLLBACK");
  db.exec(link("tm", "o1", "", kAuthorized));
}

TEST_F(FinanceLinkSchema, OneLiveChargePerOrder) {
  db.exec(link("tm", "o1", "", kAuthorized));
  add_title(db, "t3", 3, "receivable", 5000);
  const auto second = link("t3", "o1", "", std::string(kAuthorized));
  expect_abort(second, "finance_order_link_incompatible_or_duplicate");
  // tm carries a payment: it can be cancelled only once nothing is settled.
  db.exec("INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, "
          "amount_cents, entry_date, notes, reverses_id, event_id) VALUES ('rv', 'a1', 'tm', "
          "'payment_reversal', -2000, -2000, '2026-03-02', 'Estorno', 'pm1', 'fev')");
  db.exec("UPDATE finance_titles SET cancelled_at = '2026-03-03T10:00:00.000Z' WHERE id = 'tm'");
  db.exec(second);
  EXPECT_EQ(db.count("SELECT count(*) FROM finance_order_links WHERE order_id = 'o1'"), 2);
}

TEST_F(FinanceLinkSchema, EstimateOrdersAreChargedWithTheApprovedTotal) {
  // The order from the estimate is still a draft and already carries its link; a second
  // estimate title for it is refused by the unique origin, not by the link.
  EXPECT_EQ(db.scalar("SELECT status FROM service_orders WHERE id = 'oe'"), "draft");
  // A title naming a revision that is not approved has no total to match.
  add_revision(db, "rv2", "est1", 2, "c1", "v1");
  expect_abort(estimate_title("t4", 4, 5000, "rv2"), "finance_commercial_authorization_required");
  // The right total but the wrong direction is the origin's problem.
  expect_abort(estimate_title("t4", 4, 5000, "rv1", "payable"), "finance_title_origin_invalid");
  // The amount of an estimate title or of a linked title never changes; other columns do.
  expect_abort("UPDATE finance_titles SET amount_cents = 5001 WHERE id = 'te'",
               "finance_commercial_authorization_required");
  db.exec(link("tm", "o1", "", kAuthorized));
  expect_abort("UPDATE finance_titles SET amount_cents = 4000 WHERE id = 'tm'",
               "finance_commercial_authorization_required");
  db.exec("UPDATE finance_titles SET notes = 'Cobrança', amount_cents = 5000 WHERE id = 'tm'");
  // An unlinked manual title changes its amount freely (above what is settled).
  add_title(db, "t5", 5, "receivable", 5000);
  db.exec("UPDATE finance_titles SET amount_cents = 3000 WHERE id = 't5'");
}

TEST_F(FinanceLinkSchema, PaymentDetails) {
  db.exec("INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, "
          "amount_cents, entry_date, notes, reverses_id, event_id) VALUES ('rv', 'a1', 'tm', "
          "'payment_reversal', -500, -500, '2026-03-02', 'Estorno', 'pm1', 'fev'), ('pm2', 'a1', "
          "'tm', 'payment', 100, 100, '2026-03-02', 'Pagamento', NULL, 'fev')");
  // 22:30 at -03:00 is the next day in UTC, yet the date as entered is the entry's.
  db.exec(details("pm2", "2026-03-02T22:30:00-03:00"));
  const struct {
    std::string sql;
  } refused[] = {
      {details("rv", "2026-03-03T10:00:00-03:00")},  // the day after the entry
      {details("rv", "2026-03-02T09:30:00-03:00")},  // before its payment's details
      {details("rv", "2026-03-02T12:29:59Z")},       // the same, written in UTC
      {details("rv", "2026-03-02T1x:00:00-03:00")},  // not an instant
      {details("nope", "2026-03-02T10:00:00-03:00")},
  };
  for (const auto& r : refused) expect_abort(r.sql, "finance_payment_details_invalid");
  // Too short (no offset) and too long (a fraction) fail the length check.
  EXPECT_EXT_CODE(db, details("rv", "2026-03-02T20:00:00"), SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, details("rv", "2026-03-02T20:00:00.000-03:00"), SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, details("rv", "2026-03-02T20:00:00-03:00", "boleto"),
                  SQLITE_CONSTRAINT_CHECK);
  db.exec(details("rv", "2026-03-02T13:00:00Z"));
  EXPECT_EXT_CODE(db, details("rv", "2026-03-02T14:00:00Z"), SQLITE_CONSTRAINT_PRIMARYKEY);
}

}  // namespace
}  // namespace velno::test
