// Repetition check and event-row writer of the change commands (see event_rows.hpp).
#include "db/event_rows.hpp"

#include <limits>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "json/canonical_json.hpp"

namespace velno::db {
namespace {

// Placeholder ?1 is always the event id, but ?2 to ?4 differ: the service-order table takes
// order_id, request_id, command in that order, while the other four take request_id, command, then
// their target column, which append_event_row binds to match.
std::string_view insert_sql(EventTable table) {
  switch (table) {
    case EventTable::service_orders:
      return "INSERT INTO service_order_events(id,order_id,request_id,command,action,detail,employee_id,"
             "employee_name) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
    case EventTable::inventory:
      return "INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,"
             "employee_name) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
    case EventTable::finance:
      return "INSERT INTO finance_events(id,request_id,command,entity_id,action,detail,employee_id,"
             "employee_name) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
    case EventTable::appointments:
      return "INSERT INTO appointment_events(id,request_id,command,appointment_id,action,detail,employee_id,"
             "employee_name) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
    case EventTable::agenda_resources:
      return "INSERT INTO agenda_resource_events(id,request_id,command,resource_id,action,detail,employee_id,"
             "employee_name) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
  }
  return {};
}

// The look-up of each area; the columns are always the stored command, the target id and
// the kind of target.
std::string_view lookup_sql(ChangeArea area) {
  // For the agenda the one bound request id fills both ?1 uses of the UNION ALL, and the constant
  // third column says which table the row came from; check_prior reads only the first row
  // returned.
  switch (area) {
    case ChangeArea::service_orders:
      return "SELECT command,order_id,'' FROM service_order_events WHERE request_id=?1";
    case ChangeArea::finance:
      return "SELECT command,entity_id,'' FROM finance_events WHERE request_id=?1";
    case ChangeArea::inventory:
      return "SELECT command,entity_id,'' FROM inventory_events WHERE request_id=?1";
    case ChangeArea::agenda:
      return "SELECT command,appointment_id,'appointment' FROM appointment_events WHERE request_id=?1 "
             "UNION ALL SELECT command,resource_id,'resource' FROM agenda_resource_events WHERE request_id=?1";
  }
  return {};
}

// Service orders answer the shorter sentence; every other area, like a repeated creation, answers
// the one naming other fields.
std::string_view reuse_sentence(ChangeArea area) {
  return area == ChangeArea::service_orders ? kRequestReused : kRequestReusedWithOtherFields;
}

// Runs a look-up whose first row holds (stored text, target id, target kind) and applies the
// repetition rule to it.
std::expected<std::optional<PriorRequest>, std::string> check_prior(sqlite3* db, std::string_view sql,
                                                                    std::string_view request_id,
                                                                    std::string_view text,
                                                                    std::string_view reuse) {
  // The DbError of a failed prepare or step becomes db_error_message's sentence here, because this
  // function answers strings.
  auto statement = TRY(Statement::prepare(db, sql, {request_id}));
  // No row under this request id means the request is new.
  if (!TRY(statement.step())) return std::nullopt;
  // Canonical texts are compared byte for byte, so a repeat whose payload differs in any value,
  // even by one character, is refused with the reuse sentence rather than treated as already
  // applied.
  if (statement.text(0) != text) return std::unexpected(std::string(reuse));
  // Target kind is the empty string that the non-agenda look-ups select.
  return PriorRequest{.target_id = statement.text(1), .target_kind = statement.text(2)};
}

}  // namespace

// Events whose id no other row needs up front get a freshly made record id.
std::expected<std::string, DbError> append_event_row(sqlite3* db, EventTable table, const EventRow& row) {
  return append_event_row(db, table, row, new_record_id());
}

std::expected<std::string, DbError> append_event_row(sqlite3* db, EventTable table, const EventRow& row,
                                                     std::string event_id) {
  // The detail wraps values that were bounded on their way in (the payload by its command
  // text, rows by the schema), so its own depth needs no further bound.
  std::string detail;
  // The maximum size_t depth lifts the depth limit; a failure here returns before the insert, so
  // nothing is written.
  if (!json::append_canonical_json(detail, row.detail, std::numeric_limits<std::size_t>::max())) {
    return std::unexpected(other_error("event detail is not writable as JSON"));
  }
  // E.g. a service-order row binds ?2 = target id, ?3 = request id, ?4 = command; a finance row
  // binds ?2 = request id, ?3 = command, ?4 = target id.
  const bool orders = table == EventTable::service_orders;  // the target column comes before request_id
  TRY(execute(db, insert_sql(table),
              {event_id, orders ? row.target_id : row.request_id, orders ? row.request_id : row.command,
               orders ? row.command : row.target_id, row.action, detail, row.employee_id, row.employee_name}));
  // Caller gets the id actually used, whichever overload made it.
  return event_id;
}

std::expected<std::optional<PriorRequest>, std::string> find_prior_request(sqlite3* db, ChangeArea area,
                                                                           std::string_view request_id,
                                                                           std::string_view command) {
  return check_prior(db, lookup_sql(area), request_id, command, reuse_sentence(area));
}

std::expected<std::optional<PriorRequest>, std::string> find_prior_creation(sqlite3* db,
                                                                            std::string_view request_id,
                                                                            std::string_view request_payload) {
  // Creation has no event table: the order row itself keeps the canonical CreateOrder text and its
  // own id is the prior target.
  return check_prior(db, "SELECT request_payload,id,'' FROM service_orders WHERE request_id=?1", request_id,
                     request_payload, kRequestReusedWithOtherFields);
}

}  // namespace velno::db
