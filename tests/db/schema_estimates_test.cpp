// Estimates with revisions, items, events and decisions, and the workshop's specialties
// (migration 5).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"

namespace velno::test {
namespace {

// Estimate "e1" with the draft revision "r1" (item "it1"); estimate "e2" with the issued
// revision "r2" (item "it2"), one event and one decision row.
class EstimateSchema : public ::testing::Test {
 protected:
  // Each item is added while its revision is still a draft, because items of an issued revision
  // cannot be inserted; r2 is issued before its event and decision rows are written.
  EstimateSchema() : db(5) {
    add_customer(db, "c1");
    add_vehicle(db, "v1", "c1", "AAA1A11");
    add_customer(db, "c2");
    add_vehicle(db, "v2", "c2", "BBB2B22");
    add_employee(db, "ana");
    add_inspection(db, "i1", "v1");
    add_estimate(db, "e1", 1);
    add_revision(db, "r1", "e1", 1, "c1", "v1");
    add_estimate_item(db, "it1", "r1", 0);
    add_estimate(db, "e2", 2);
    add_revision(db, "r2", "e2", 1, "c1", "v1");
    add_estimate_item(db, "it2", "r2", 0);
    issue_revision(db, "r2");
    db.exec("INSERT INTO estimate_events (revision_id, action, detail) "
            "VALUES ('r2', 'issued', '{}')");
    db.exec("INSERT INTO estimate_decisions (id, revision_id, action, occurred_at, employee_id, "
            "employee_name, representative, channel) VALUES ('d1', 'r2', 'cancelled', "
            "'2026-03-03T10:00:00-03:00', 'ana', 'Ana Souza', 'Carlos', 'phone')");
  }
  SchemaDb db;
};

// Every case is expected to abort, so the fixture rows stay the same from one case to the next.
TEST_F(EstimateSchema, AbortCodes) {
  const struct {
    const char* sql;
    const char* code;
  } cases[] = {
      {"DELETE FROM estimates WHERE id = 'e1'", "estimate_no_delete"},
      // Even an update to the same values.
      {"UPDATE estimates SET number = number WHERE id = 'e1'", "estimate_header_immutable"},
      {"DELETE FROM estimate_revisions WHERE id = 'r1'", "revision_no_delete"},
      {"UPDATE estimate_revisions SET revision = 2 WHERE id = 'r1'",
       "revision_identity_immutable"},
      {"UPDATE estimate_revisions SET notes = 'x' WHERE id = 'r2'", "issued_revision_immutable"},
      {"UPDATE estimate_revisions SET status = 'approved' WHERE id = 'r1'",
       "estimate_transition_invalid"},
      {"INSERT INTO estimate_revisions (id, estimate_id, revision, customer_id, vehicle_id, "
       "issue_date, valid_until, discount_kind, discount_value) "
       "VALUES ('r3', 'e2', 2, 'c1', 'v2', '2026-03-02', '2026-03-02', 'fixed', 0)",
       "estimate_link_invalid"},
      {"INSERT INTO estimate_items (id, revision_id, position, category, description, unit, "
       "quantity_milli, price_cents) VALUES ('it3', 'r2', 1, 'labor', 'Mão de obra', 'hour', "
       "1000, 100)",
       "issued_items_immutable"},
      {"UPDATE estimate_events SET action = 'x'", "estimate_history_immutable"},
      {"DELETE FROM estimate_events", "estimate_history_immutable"},
      {"UPDATE estimate_decisions SET notes = 'x'", "estimate_decision_immutable"},
      {"DELETE FROM estimate_decisions", "estimate_decision_immutable"},
  };
  // EXPECT_ABORT checks the code carried by the abort, not just that the statement failed.
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

TEST_F(EstimateSchema, RevisionLifeCycle) {
  // A second draft of one estimate is refused until the first leaves draft.
  const auto second_draft =
      "INSERT INTO estimate_revisions (id, estimate_id, revision, customer_id, vehicle_id, "
      "issue_date, valid_until, discount_kind, discount_value) "
      "VALUES ('r1b', 'e1', 2, 'c1', 'v1', '2026-03-02', '2026-03-02', 'fixed', 0)";
  // A UNIQUE constraint, not a trigger, refuses a second draft of the same estimate.
  EXPECT_EXT_CODE(db, second_draft, SQLITE_CONSTRAINT_UNIQUE);
  // A bare status change to 'issued' fails a CHECK constraint; issue_revision is used for the real
  // move.
  EXPECT_EXT_CODE(db, "UPDATE estimate_revisions SET status = 'issued' WHERE id = 'r1'",
                  SQLITE_CONSTRAINT_CHECK);
  issue_revision(db, "r1");
  // Now that r1 is issued, the same insert of a second draft is accepted.
  db.exec(second_draft);

  // Trigger order on an update: link, then transition, then content, then identity.
  EXPECT_ABORT(db, "UPDATE estimate_revisions SET status = 'approved', notes = 'x' WHERE id = 'r1'",
               "issued_revision_immutable");
  // The statement breaks both the transition and the identity rules, and the transition code is
  // the one reported.
  EXPECT_ABORT(db,
               "UPDATE estimate_revisions SET status = 'draft', revision = 9 WHERE id = 'r1'",
               "estimate_transition_invalid");
  // The link guard reports before the transition guard when a statement breaks both.
  EXPECT_ABORT(db,
               "UPDATE estimate_revisions SET vehicle_id = 'v2', status = 'draft' WHERE id = 'r1'",
               "estimate_link_invalid");
  // The move from issued to approved is accepted with version and updated_at changed in the same
  // statement.
  db.exec("UPDATE estimate_revisions SET status = 'approved', version = version + 1, "
          "updated_at = '2026-03-04T00:00:00.000Z' WHERE id = 'r1'");
  // Once approved, the revision can go neither back to draft nor on to cancelled.
  EXPECT_ABORT(db, "UPDATE estimate_revisions SET status = 'draft' WHERE id = 'r1'",
               "estimate_transition_invalid");
  EXPECT_ABORT(db, "UPDATE estimate_revisions SET status = 'cancelled' WHERE id = 'r1'",
               "estimate_transition_invalid");
  // Rewriting the final status is no change.
  db.exec("UPDATE estimate_revisions SET status = 'approved' WHERE id = 'r1'");

  // A draft may be cancelled without a snapshot.
  db.exec("UPDATE estimate_revisions SET status = 'cancelled' WHERE id = 'r1b'");
}

TEST_F(EstimateSchema, ItemsChangeOnlyInDraft) {
  // it1 belongs to the draft r1, so its price may change; the same change to it2 of the issued r2
  // is refused.
  db.exec("UPDATE estimate_items SET price_cents = 30000 WHERE id = 'it1'");
  EXPECT_ABORT(db, "UPDATE estimate_items SET price_cents = 30000 WHERE id = 'it2'",
               "issued_items_immutable");
  // Moving a draft item into an issued revision is refused, so the guard also looks at the
  // revision the row would move to.
  EXPECT_ABORT(db, "UPDATE estimate_items SET revision_id = 'r2' WHERE id = 'it1'",
               "issued_items_immutable");
  EXPECT_ABORT(db, "DELETE FROM estimate_items WHERE id = 'it2'", "issued_items_immutable");
  // A draft item can be deleted, while the delete of it2 above is refused.
  db.exec("DELETE FROM estimate_items WHERE id = 'it1'");
}

// The links of a revision are checked only when the statement writes the link columns, not when
// other columns change.
TEST_F(EstimateSchema, LinksAreTestedOnlyWhenWritten) {
  EXPECT_ABORT(db, "UPDATE estimate_revisions SET inspection_id = 'missing' WHERE id = 'r1'",
               "estimate_link_invalid");
  db.exec("UPDATE estimate_revisions SET inspection_id = 'i1', employee_id = 'ana' "
          "WHERE id = 'r1'");
  // The vehicle changes owner: the revision keeps its customer and stays editable.
  db.exec("UPDATE vehicles SET customer_id = 'c2' WHERE id = 'v1'");
  // The revision still names c1, which no longer owns v1, yet a notes edit goes through because no
  // link column is written.
  db.exec("UPDATE estimate_revisions SET notes = 'Cliente avisado' WHERE id = 'r1'");
  // Writing customer_id back to its own value counts as writing it, and the check then fails
  // because v1 now belongs to c2.
  EXPECT_ABORT(db, "UPDATE estimate_revisions SET customer_id = 'c1' WHERE id = 'r1'",
               "estimate_link_invalid");
}

// The revision rows go on e2, whose only revision r2 is issued, so a new draft is allowed there;
// the item rows go on the draft r1.
TEST_F(EstimateSchema, ColumnRules) {
  const auto revision = [](const std::string& values) {
    return "INSERT INTO estimate_revisions (id, estimate_id, revision, customer_id, vehicle_id, "
           "issue_date, valid_until, discount_kind, discount_value) VALUES ('rx', 'e2', 2, "
           "'c1', 'v1', " + values + ")";
  };
  const auto item = [](const std::string& values) {
    return "INSERT INTO estimate_items (id, revision_id, position, category, category_label, "
           "description, unit, quantity_milli, price_cents) VALUES ('ix', 'r1', " + values + ")";
  };
  const struct {
    std::string sql;
    // Cases run in order on one database, so the accepted revision rx from the sixth case exists
    // for the update and the snapshot case that follow it.
    int extended_code;
  } cases[] = {
      {revision("'2026-03-02', '2026-03-01', 'fixed', 0"), SQLITE_CONSTRAINT_CHECK},
      {revision("'2026-03-02', '2026-03-02', 'percent', 10001"), SQLITE_CONSTRAINT_CHECK},
      {revision("'2026-03-02', '2026-03-02', 'percentage', 0"), SQLITE_CONSTRAINT_CHECK},
      {revision("'2026-03-02', '2026-03-02', 'fixed', -1"), SQLITE_CONSTRAINT_CHECK},
      {revision("'2026-03-02', '2026-03-02', 'fixed', 9000000000001"), SQLITE_CONSTRAINT_CHECK},
      {revision("'2026-03-02', '2026-03-02', 'percent', 10000"), SQLITE_OK},
      {"UPDATE estimate_revisions SET discount_kind = 'fixed', discount_value = 10001 "
       "WHERE id = 'rx'",
       SQLITE_OK},
      {"UPDATE estimate_revisions SET snapshot = '{' WHERE id = 'rx'", SQLITE_CONSTRAINT_CHECK},
      {item("200, 'labor', '', 'Mão de obra', 'hour', 1000, 100"), SQLITE_CONSTRAINT_CHECK},
      {item("1, 'custom', '   ', 'Mão de obra', 'hour', 1000, 100"), SQLITE_CONSTRAINT_CHECK},
      {item("1, 'labour', '', 'Mão de obra', 'hour', 1000, 100"), SQLITE_CONSTRAINT_CHECK},
      {item("1, 'labor', '', '  ', 'hour', 1000, 100"), SQLITE_CONSTRAINT_CHECK},
      {item("1, 'labor', '', 'Mão de obra', 'day', 1000, 100"), SQLITE_CONSTRAINT_CHECK},
      {item("1, 'labor', '', 'Mão de obra', 'hour', 0, 100"), SQLITE_CONSTRAINT_CHECK},
      {item("1, 'labor', '', 'Mão de obra', 'hour', 1000, 9000000000001"),
       SQLITE_CONSTRAINT_CHECK},
      {item("1, 'labor', '', 'Mão de obra', 'hour', 1.5, 100"), SQLITE_CONSTRAINT_DATATYPE},
      {item("0, 'labor', '', 'Mão de obra', 'hour', 1000, 100"), SQLITE_CONSTRAINT_UNIQUE},
      {item("199, 'custom', 'Polimento', 'Polir', 'service', 1000000000, 9000000000000"),
       SQLITE_OK},
      {"INSERT INTO estimates (id, number) VALUES ('e3', 0)", SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO estimates (id, number) VALUES ('e3', 1)", SQLITE_CONSTRAINT_UNIQUE},
      {"INSERT INTO estimate_events (revision_id, action, detail) VALUES ('r1', 'saved', 'x')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO estimate_decisions (id, revision_id, action, occurred_at, employee_id, "
       "employee_name, representative, channel) VALUES ('d2', 'r2', 'approved', "
       "'2026-03-03T10:00:00-03:00', 'ana', 'Ana Souza', 'Carlos', 'telegram')",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO workshop_specialties (code) VALUES ('welding')", SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO workshop_specialties (code, workshop_id) VALUES ('paint', 2)",
       SQLITE_CONSTRAINT_CHECK},
      {"INSERT INTO workshop_specialties (code) VALUES ('paint')", SQLITE_OK},
  };
  // Each case is checked on its extended result code; SQLITE_OK cases must succeed and are kept.
  for (const auto& c : cases) EXPECT_EXT_CODE(db, c.sql, c.extended_code);
}

}  // namespace
}  // namespace velno::test
