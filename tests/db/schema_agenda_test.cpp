// Agenda appointments and their event log (migration 12).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

// The assignments are pasted in as raw SQL, so several columns can change in one UPDATE and the
// triggers see them together.
std::string set(const char* id, const std::string& assignments) {
  return "UPDATE appointments SET " + assignments + " WHERE id = '" + id + "'";
}

// The world of migration 8 plus customer "c2" with vehicle "v2" and employee "e2"; appointment
// "ap1" of v1 with e1 from 12:00 to 13:00 on 2026-03-10 (UTC) and one event of it.
class AgendaSchema : public ::testing::Test {
 protected:
  // The schema is built up to the given migration, 12 by default, before the fixture rows are
  // added.
  explicit AgendaSchema(int version = 12) : db(version) {
    add_order_world(db);
    add_customer(db, "c2");
    add_vehicle(db, "v2", "c2", "XYZ9W87");
    add_employee(db, "e2", "Bruno Lima");
    add_appointment(db, "ap1", 1, "2026-03-10T12:00:00Z", "2026-03-10T13:00:00Z", "e1");
    // The request id 'req-aev1' is reused in TableRules to show that request ids are unique.
    db.exec("INSERT INTO appointment_events (id, request_id, command, appointment_id, action, "
            "detail, employee_id, employee_name) VALUES ('aev1', 'req-aev1', '{}', 'ap1', "
            "'create', '{}', 'e1', 'Ana Souza')");
  }
  SchemaDb db;
};

TEST_F(AgendaSchema, AbortCodes) {
  // Each statement must abort with exactly its trigger's message. x1 pairs customer c1 with v2,
  // which belongs to c2. x2 overlaps ap1 on the same vehicle v1 and gives no reason.
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {"INSERT INTO appointments (id, number, title, customer_id, vehicle_id, customer_name, "
       "vehicle_label, specialty, specialty_label, starts_at, ends_at, start_offset_minutes, "
       "end_offset_minutes) VALUES ('x1', 9, 'Revisão', 'c1', 'v2', 'Cliente', 'XYZ9W87', "
       "'brakes', 'Freios', '2026-03-11T12:00:00Z', '2026-03-11T13:00:00Z', -180, -180)",
       "appointment_invalid_links"},
      {"INSERT INTO appointments (id, number, title, customer_id, vehicle_id, customer_name, "
       "vehicle_label, specialty, specialty_label, starts_at, ends_at, start_offset_minutes, "
       "end_offset_minutes) VALUES ('x2', 9, 'Revisão', 'c1', 'v1', 'Cliente', 'ABC1D23', "
       "'brakes', 'Freios', '2026-03-10T12:30:00Z', '2026-03-10T14:00:00Z', -180, -180)",
       "appointment_overlap_confirmation_required"},
      {set("ap1", "status = 'in_progress'"), "appointment_frozen_or_invalid_transition"},
      {"DELETE FROM appointments WHERE id = 'ap1'", "appointment_no_delete"},
      {"UPDATE appointment_events SET action = 'x'", "appointment_history_immutable"},
      {"DELETE FROM appointment_events", "appointment_history_immutable"},
  };
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

TEST_F(AgendaSchema, OverlapsNeedAStatedReason) {
  // Half-open intervals: ending when the next starts is no clash.
  add_appointment(db, "ap2", 2, "2026-03-10T13:00:00Z", "2026-03-10T14:00:00Z");
  // Another vehicle without an employee overlaps freely; with ap1's employee it clashes.
  add_appointment(db, "ap3", 3, "2026-03-10T12:30:00Z", "2026-03-10T13:30:00Z", "", "v2");
  // ap4 runs from 08:00 to 12:00:01, one second into ap1, and carries ap1's employee e1 on another
  // vehicle; only the reason changes between calls.
  const auto clash = [](const char* reason) {
    return std::string("INSERT INTO appointments (id, number, title, customer_id, vehicle_id, "
                       "customer_name, vehicle_label, employee_id, employee_name, specialty, "
                       "specialty_label, starts_at, ends_at, start_offset_minutes, "
                       "end_offset_minutes, overlap_reason) VALUES ('ap4', 4, 'Revisão', 'c2', "
                       "'v2', 'Cliente', 'XYZ9W87', 'e1', 'Ana Souza', 'brakes', 'Freios', "
                       "'2026-03-10T08:00:00Z', '2026-03-10T12:00:01Z', -180, -180, '") +
           reason + "')";
  };
  // A padded "ok" is refused while a padded "sim" is accepted, so surrounding spaces do not make a
  // reason acceptable.
  EXPECT_ABORT(db, clash("  ok  "), "appointment_overlap_confirmation_required");
  db.exec(clash("  sim  "));
  // Four rows: ap1, ap2, ap3 and the accepted ap4.
  EXPECT_EQ(db.count("SELECT count(*) FROM appointments"), 4);
}

TEST_F(AgendaSchema, UpdatesRetestOverlapOnlyWhenTheyMove) {
  // ap2 starts on ap1's vehicle from 14:00 to 15:00, clear of ap1, which ends at 13:00.
  add_appointment(db, "ap2", 2, "2026-03-10T14:00:00Z", "2026-03-10T15:00:00Z");
  // A start of 12:59:59 reaches one second into ap1, so the move is retested and refused.
  EXPECT_ABORT(db, set("ap2", "starts_at = '2026-03-10T12:59:59Z'"),
               "appointment_overlap_confirmation_required");
  // Stretching ap1 to 14:30 runs into ap2 on the shared vehicle v1; moving the appointment to
  // employee e2 does not avoid that clash.
  EXPECT_ABORT(db, set("ap1", "employee_id = 'e2', ends_at = '2026-03-10T14:30:00Z'"),
               "appointment_overlap_confirmation_required");
  // The same move is accepted once it states a reason in the same UPDATE.
  db.exec(set("ap2", "starts_at = '2026-03-10T12:59:59Z', overlap_reason = 'Encaixe'"));
  // Neither notes nor a status change between active statuses retest it.
  db.exec(set("ap1", "notes = 'Cliente avisado', status = 'arrived'"));
  // The allowed forward path is scheduled, then arrived, then in_progress, then completed.
  db.exec(set("ap1", "status = 'in_progress'"));
  db.exec(set("ap1", "status = 'completed'"));
  // A finished appointment never changes again.
  EXPECT_ABORT(db, set("ap1", "notes = 'x'"), "appointment_frozen_or_invalid_transition");
  // The freeze is reported before the link rule.
  EXPECT_ABORT(db, set("ap1", "employee_id = 'nope'"), "appointment_frozen_or_invalid_transition");
}

TEST_F(AgendaSchema, StatusMachine) {
  const struct {
    const char* from_path;  // statuses set in order on a fresh appointment
    // The status tried last, after from_path has been applied.
    const char* to;
    // Whether the final step must succeed, or must abort with the transition code.
    bool allowed;
  } cases[] = {
      {"", "arrived", true},           {"", "no_show", true},
      {"", "cancelled", true},         {"", "completed", false},
      {"arrived", "in_progress", true}, {"arrived", "scheduled", false},
      {"arrived", "no_show", false},   {"arrived,in_progress", "completed", true},
      {"arrived,in_progress", "arrived", false},
  };
  // Starting at 10 gives each case its own number and a two-digit April day (10 to 18 for nine
  // cases), so the appointments never overlap each other or ap1.
  int number = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from_path) + " -> " + c.to);
    const std::string id = "s" + std::to_string(number);
    const std::string day = "2026-04-" + std::to_string(number);
    add_appointment(db, id, number++, day + "T12:00:00Z", day + "T13:00:00Z");
    std::string path = c.from_path;
    // The path is split at commas and each status is applied in turn, e.g. "arrived,in_progress"
    // sets arrived, then in_progress.
    while (!path.empty()) {
      const auto comma = path.find(',');
      db.exec(set(id.c_str(), "status = '" + path.substr(0, comma) + "'"));
      // npos means the last piece was just applied, so the loop ends.
      path = comma == std::string::npos ? "" : path.substr(comma + 1);
    }
    const auto sql = set(id.c_str(), std::string("status = '") + c.to + "'");
    if (c.allowed) {
      db.exec(sql);
    } else {
      // A refused step must use the single code that covers both frozen rows and invalid arrows.
      EXPECT_ABORT(db, sql, "appointment_frozen_or_invalid_transition");
    }
  }
}

TEST_F(AgendaSchema, LinksAreTestedWhenSet) {
  // An employee archived after being set stays; a newly set archived employee is refused.
  db.exec("UPDATE employees SET archived_at = '2026-03-05T10:00:00.000Z' WHERE id = 'e1'");
  // e1 was archived after it was set on ap1, so an edit that leaves employee_id alone still
  // passes.
  db.exec(set("ap1", "notes = 'Mantém o responsável'"));
  add_appointment(db, "ap2", 2, "2026-03-11T12:00:00Z", "2026-03-11T13:00:00Z");
  // Setting the now archived e1 on ap2 is a new link and is checked.
  EXPECT_ABORT(db, set("ap2", "employee_id = 'e1'"), "appointment_invalid_links");
  // Orders: of the same customer and vehicle, not delivered nor cancelled.
  db.exec(set("ap2", "order_id = 'o1'"));
  // o2 belongs to c2 and v2, not to ap2's customer and vehicle.
  add_order(db, "o2", 2, "c2", "v2");
  EXPECT_ABORT(db, set("ap2", "order_id = 'o2'"), "appointment_invalid_links");
  add_order(db, "o3", 3, "c1", "v1");
  // A cancelled order is refused even though its customer and vehicle match.
  move_order(db, "o3", {"cancelled"});
  EXPECT_ABORT(db, set("ap2", "order_id = 'o3'"), "appointment_invalid_links");
  // Archiving the vehicle and its owner does not block later changes of the appointment.
  db.exec("UPDATE vehicles SET archived_at = '2026-03-05T10:00:00.000Z' WHERE id = 'v1'");
  db.exec("UPDATE customers SET archived_at = '2026-03-05T10:00:00.000Z' WHERE id = 'c1'");
  // The link checks apply only when a link is set, so a title edit passes with the vehicle and
  // customer archived.
  db.exec(set("ap2", "title = 'Retorno'"));
  // But a new appointment needs them active.
  EXPECT_ABORT(db,
               "INSERT INTO appointments (id, number, title, customer_id, vehicle_id, "
               "customer_name, vehicle_label, specialty, specialty_label, starts_at, ends_at, "
               "start_offset_minutes, end_offset_minutes) VALUES ('x', 9, 'Revisão', 'c1', 'v1', "
               "'Cliente', 'ABC1D23', 'brakes', 'Freios', '2026-03-12T12:00:00Z', "
               "'2026-03-12T13:00:00Z', -180, -180)",
               "appointment_invalid_links");
  // The copied identity never changes.
  EXPECT_ABORT(db, set("ap2", "customer_name = 'Outro'"),
               "appointment_frozen_or_invalid_transition");
}

TEST_F(AgendaSchema, TableRules) {
  // Zero-length intervals fail the table check; ends_at must come after starts_at.
  EXPECT_EXT_CODE(db, set("ap1", "ends_at = starts_at"), SQLITE_CONSTRAINT_CHECK);
  // 841 is refused while -840 and 840 pass two lines below, so offsets stay within ±840 minutes.
  EXPECT_EXT_CODE(db, set("ap1", "start_offset_minutes = 841"), SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, set("ap1", "priority = 'critical'"), SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, set("ap1", "title = '   '"), SQLITE_CONSTRAINT_CHECK);
  db.exec(set("ap1", "start_offset_minutes = -840, end_offset_minutes = 840"));
  // aev2 reuses aev1's request id, which the unique constraint refuses.
  EXPECT_EXT_CODE(db,
                  "INSERT INTO appointment_events (id, request_id, command, appointment_id, "
                  "action, detail, employee_id, employee_name) VALUES ('aev2', 'req-aev1', '{}', "
                  "'ap1', 'note', '{}', 'e1', 'Ana Souza')",
                  SQLITE_CONSTRAINT_UNIQUE);
}

}  // namespace
}  // namespace velno::test
