// Agenda resources, their bookings by appointments and the resource event log (migration 17).
#include <gtest/gtest.h>

#include <string>

#include "support/schema_db.hpp"
#include "support/schema_fixtures.hpp"
#include "support/schema_world.hpp"

namespace velno::test {
namespace {

std::string book(const std::string& appointment, const std::string& resource,
                 const std::string& name, const std::string& kind) {
  return "INSERT INTO appointment_resources (appointment_id, resource_id, resource_name, "
         "resource_kind) VALUES ('" + appointment + "', '" + resource + "', '" + name + "', '" +
         kind + "')";
}

std::string set(const std::string& id, const std::string& assignments) {
  return "UPDATE appointments SET " + assignments + " WHERE id = '" + id + "'";
}

std::string resource_event(const std::string& id, const std::string& request_id) {
  return "INSERT INTO agenda_resource_events (id, request_id, command, resource_id, action, "
         "detail, employee_id, employee_name) VALUES ('" + id + "', '" + request_id +
         "', '{}', 'box1', 'resource_save', '{}', 'e1', 'Ana Souza')";
}

std::string appointment_event(const std::string& id, const std::string& request_id) {
  return "INSERT INTO appointment_events (id, request_id, command, appointment_id, action, "
         "detail, employee_id, employee_name) VALUES ('" + id + "', '" + request_id +
         "', '{}', 'ap1', 'note', '{}', 'e1', 'Ana Souza')";
}

// The world of migration 8 plus customer "c2" with vehicle "v2". Resources "box1" ("Box 1")
// and "lift1" ("Elevador"), and the resource event "rev1". Appointment "ap1" (v1, e1) books
// box1 on 2099-03-10 from 12:00 to 13:00; "ap3" (v2) books lift1 on 2099-03-12 and is in
// progress; "ap4" (v2) books "old1" ("Box antigo") on 2001-03-10 and is still scheduled,
// while old1 is archived.
class AgendaResourceSchema : public ::testing::Test {
 protected:
  AgendaResourceSchema() : db(17) {
    add_order_world(db);
    add_customer(db, "c2");
    add_vehicle(db, "v2", "c2", "XYZ9W87");
    db.exec("INSERT INTO agenda_resources (id, name, kind) VALUES ('box1', 'Box 1', 'box'), "
            "('lift1', 'Elevador', 'lift'), ('old1', 'Box antigo', 'box')");
    db.exec(resource_event("rev1", "req-rev1"));
    add_appointment(db, "ap1", 1, "2099-03-10T12:00:00Z", "2099-03-10T13:00:00Z", "e1");
    db.exec(book("ap1", "box1", "Box 1", "box"));
    add_appointment(db, "ap3", 3, "2099-03-12T12:00:00Z", "2099-03-12T13:00:00Z", "", "v2");
    db.exec(book("ap3", "lift1", "Elevador", "lift"));
    db.exec(set("ap3", "status = 'arrived'"));
    db.exec(set("ap3", "status = 'in_progress'"));
    add_appointment(db, "ap4", 4, "2001-03-10T12:00:00Z", "2001-03-10T13:00:00Z", "", "v2");
    db.exec(book("ap4", "old1", "Box antigo", "box"));
    db.exec("UPDATE agenda_resources SET archived_at = '2001-03-11T10:00:00.000Z' "
            "WHERE id = 'old1'");
  }
  SchemaDb db;
};

TEST_F(AgendaResourceSchema, AbortCodes) {
  add_appointment(db, "ap2", 2, "2099-03-10T12:30:00Z", "2099-03-10T13:30:00Z", "", "v2");
  const struct {
    std::string sql;
    const char* code;
  } cases[] = {
      {"DELETE FROM agenda_resources WHERE id = 'lift1'", "agenda_resource_no_delete"},
      {"UPDATE agenda_resources SET archived_at = '2026-03-05T10:00:00.000Z' WHERE id = 'box1'",
       "agenda_resource_frozen_or_booked"},
      {book("ap2", "lift1", "elevador", "lift"), "appointment_resource_inactive_or_frozen"},
      {book("ap2", "box1", "Box 1", "box"), "appointment_resource_overlap"},
      {"UPDATE appointment_resources SET resource_name = 'Box 2' WHERE appointment_id = 'ap1'",
       "appointment_resource_immutable"},
      {"DELETE FROM appointment_resources WHERE appointment_id = 'ap3'",
       "appointment_resource_frozen"},
      {set("ap4", "status = 'arrived'"), "appointment_resource_overlap_or_archived"},
      {"UPDATE agenda_resource_events SET action = 'resource_archive'",
       "agenda_resource_history_immutable"},
      {"DELETE FROM agenda_resource_events", "agenda_resource_history_immutable"},
      {appointment_event("aev1", "req-rev1"), "agenda_request_conflict"},
  };
  for (const auto& c : cases) EXPECT_ABORT(db, c.sql, c.code);
}

TEST_F(AgendaResourceSchema, ActiveNamesAreUniqueWithoutCase) {
  const auto second = "INSERT INTO agenda_resources (id, name, kind) VALUES ('box2', 'BOX 1', "
                      "'booth')";
  EXPECT_EXT_CODE(db, second, SQLITE_CONSTRAINT_UNIQUE);
  // The archived "Box antigo" no longer holds its name.
  db.exec("INSERT INTO agenda_resources (id, name, kind) VALUES ('box3', 'box antigo', 'box')");
  EXPECT_EXT_CODE(db, "INSERT INTO agenda_resources (id, name, kind) VALUES ('x', ' ', 'box')",
                  SQLITE_CONSTRAINT_CHECK);
  EXPECT_EXT_CODE(db, "INSERT INTO agenda_resources (id, name, kind) VALUES ('x', 'X', 'pit')",
                  SQLITE_CONSTRAINT_CHECK);
}

TEST_F(AgendaResourceSchema, BookingsFollowTheAppointmentsStatus) {
  // In progress: no new booking, no removal.
  EXPECT_ABORT(db, book("ap3", "box1", "Box 1", "box"), "appointment_resource_inactive_or_frozen");
  EXPECT_ABORT(db, "DELETE FROM appointment_resources WHERE appointment_id = 'ap3'",
               "appointment_resource_frozen");
  // Scheduled or arrived: both.
  add_appointment(db, "ap2", 2, "2099-03-20T12:00:00Z", "2099-03-20T13:00:00Z", "", "v2");
  db.exec(book("ap2", "lift1", "Elevador", "lift"));
  db.exec(set("ap2", "status = 'arrived'"));
  db.exec("DELETE FROM appointment_resources WHERE appointment_id = 'ap2'");
  // An archived resource, or a copied name or kind that is not the current one, is refused.
  EXPECT_ABORT(db, book("ap2", "lift1", "Elevador", "box"),
               "appointment_resource_inactive_or_frozen");
  EXPECT_ABORT(db, book("ap2", "old1", "Box antigo", "box"),
               "appointment_resource_inactive_or_frozen");
  EXPECT_EXT_CODE(db, book("ap1", "box1", "Box 1", "box"), SQLITE_CONSTRAINT_PRIMARYKEY);
}

TEST_F(AgendaResourceSchema, DoubleBookingsNeedAReason) {
  add_appointment(db, "ap2", 2, "2099-03-10T12:30:00Z", "2099-03-10T13:30:00Z", "", "v2");
  EXPECT_ABORT(db, book("ap2", "box1", "Box 1", "box"), "appointment_resource_overlap");
  db.exec(set("ap2", "overlap_reason = 'Encaixe'"));
  db.exec(book("ap2", "box1", "Box 1", "box"));
  // Back-to-back bookings do not overlap.
  add_appointment(db, "ap5", 5, "2099-03-10T13:30:00Z", "2099-03-10T14:00:00Z", "", "v2");
  db.exec(book("ap5", "box1", "Box 1", "box"));
  // Moving ap5 into ap1's window without a reason clashes on the shared box.
  EXPECT_ABORT(db, set("ap5", "starts_at = '2099-03-10T12:45:00Z'"),
               "appointment_resource_overlap_or_archived");
  db.exec(set("ap5", "starts_at = '2099-03-10T12:45:00Z', overlap_reason = 'Rápido'"));
}

TEST_F(AgendaResourceSchema, ArchivingAResource) {
  // Booked by an active appointment that ends in the future: refused; one that ended is not.
  EXPECT_ABORT(db,
               "UPDATE agenda_resources SET archived_at = '2026-03-05T10:00:00.000Z' "
               "WHERE id = 'box1'",
               "agenda_resource_frozen_or_booked");
  db.exec(set("ap1", "status = 'cancelled'"));
  db.exec("UPDATE agenda_resources SET archived_at = '2026-03-05T10:00:00.000Z' WHERE id = 'box1'");
  // An archived resource is not edited until it is restored.
  EXPECT_ABORT(db, "UPDATE agenda_resources SET notes = 'Reformado' WHERE id = 'box1'",
               "agenda_resource_frozen_or_booked");
  db.exec("UPDATE agenda_resources SET archived_at = NULL WHERE id = 'box1'");
  db.exec("UPDATE agenda_resources SET notes = 'Reformado', version = 2 WHERE id = 'box1'");
  EXPECT_ABORT(db, "UPDATE agenda_resources SET created_at = 'x' WHERE id = 'box1'",
               "agenda_resource_frozen_or_booked");
}

TEST_F(AgendaResourceSchema, AppointmentsBookingAnArchivedResource) {
  // ap4 books the archived old1: it cannot move or advance, even along an invalid arrow, whose
  // own code is older.
  EXPECT_ABORT(db, set("ap4", "ends_at = '2001-03-10T14:00:00Z'"),
               "appointment_resource_overlap_or_archived");
  EXPECT_ABORT(db, set("ap4", "status = 'in_progress'"),
               "appointment_resource_overlap_or_archived");
  // Notes, title and leaving the agenda remain possible.
  db.exec(set("ap4", "notes = 'Aguardando troca do box', title = 'Revisão geral'"));
  // Another past appointment that overlaps ap4 meets the double booking before the archive.
  add_appointment(db, "ap6", 6, "2001-03-10T12:30:00Z", "2001-03-10T13:30:00Z", "", "v1");
  EXPECT_ABORT(db, book("ap6", "old1", "Box antigo", "box"), "appointment_resource_overlap");
  db.exec(set("ap4", "status = 'no_show'"));
}

TEST_F(AgendaResourceSchema, RequestIdentifiersAreSharedByBothLogs) {
  db.exec(appointment_event("aev1", "req-a"));
  EXPECT_ABORT(db, resource_event("rev2", "req-a"), "agenda_request_conflict");
  EXPECT_ABORT(db, appointment_event("aev2", "req-rev1"), "agenda_request_conflict");
  db.exec(resource_event("rev2", "req-b"));
  EXPECT_EXT_CODE(db,
                  "INSERT INTO agenda_resource_events (id, request_id, command, resource_id, "
                  "action, detail, employee_id, employee_name) VALUES ('rev3', 'req-c', '{}', "
                  "'box1', 'resource_delete', '{}', 'e1', 'Ana Souza')",
                  SQLITE_CONSTRAINT_CHECK);
}

}  // namespace
}  // namespace velno::test
