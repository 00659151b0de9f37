// Agenda: a week's read on the ten-year workshop (200,000 appointments), booking an appointment
// on a unit, and the two event-log pages. Baselines: the same rows made JSON by SQLite alone,
// and a bare transaction writing the same rows.
#include <chrono>
#include <string>

#include "common/clock.hpp"
#include "common/local_time.hpp"
#include "harness/harness.hpp"

namespace velno::bench {
namespace {

using namespace std::chrono;

// The appointment columns as JSON, for the baselines.
constexpr auto kAppointmentJson =
    "json_object('id',a.id,'number',a.number,'title',a.title,'customer_id',a.customer_id,'vehicle_id',a.vehicle_id,"
    "'customer_name',a.customer_name,'vehicle_label',a.vehicle_label,'employee_id',a.employee_id,'employee_name',"
    "a.employee_name,'order_id',a.order_id,'specialty',a.specialty,'specialty_label',a.specialty_label,'starts_at',"
    "a.starts_at,'ends_at',a.ends_at,'start_offset_minutes',a.start_offset_minutes,'end_offset_minutes',"
    "a.end_offset_minutes,'status',a.status,'priority',a.priority,'notes',a.notes,'overlap_reason',a.overlap_reason,"
    "'version',a.version,'created_at',a.created_at,'updated_at',a.updated_at,'resources',(SELECT "
    "json_group_array(json_object('resource_id',ar.resource_id,'resource_name',ar.resource_name,'resource_kind',"
    "ar.resource_kind,'current_name',r.name,'archived_at',r.archived_at)) FROM appointment_resources ar JOIN "
    "agenda_resources r ON r.id=ar.resource_id WHERE ar.appointment_id=a.id))";

// The week's page (the read's own window terms, with the seven-day lower bound), its count and
// the unit register (its future bookings counted as the read counts them).
const std::string kWeekJsonSql =
    std::string("SELECT json_object('appointments',(SELECT json_group_array(") + kAppointmentJson +
    ") FROM (SELECT * FROM appointments WHERE starts_at>?3 AND starts_at<?2 AND ends_at>?1 ORDER BY starts_at,number "
    "LIMIT 100) a),'total',(SELECT count(*) FROM appointments WHERE starts_at>?3 AND starts_at<?2 AND ends_at>?1),"
    "'resources',(SELECT json_group_array(json_object('id',id,'name',name,'kind',kind,'notes',notes,'version',version,"
    "'archived_at',archived_at,'future_bookings',COALESCE(f.bookings,0))) FROM agenda_resources r LEFT JOIN (SELECT "
    "ar.resource_id,count(*) AS bookings FROM appointments a CROSS JOIN appointment_resources ar WHERE "
    "ar.appointment_id=a.id AND a.starts_at>strftime('%Y-%m-%dT%H:%M:%SZ','now','-7 days') AND "
    "a.ends_at>strftime('%Y-%m-%dT%H:%M:%SZ','now') AND a.status IN('scheduled','arrived','in_progress') GROUP BY "
    "ar.resource_id) f ON f.resource_id=r.id))";

constexpr auto kHistoryJsonSql =
    "SELECT json_group_array(json_object('id',id,'action',action,'detail',detail,'employee_name',employee_name,"
    "'created_at',created_at)) FROM (SELECT * FROM %s WHERE %s=?1 ORDER BY sequence DESC LIMIT 50)";

// Fills the two %s slots of kHistoryJsonSql with the event table and its key column, leaving ?1
// for the bound id; for example ("appointment_events", "appointment_id") selects the 50 highest
// sequences of one appointment, newest first. The result must fit the 512-byte buffer, which the
// template and the names used here do.
std::string history_sql(const char* table, const char* key) {
  char text[512];
  std::snprintf(text, sizeof text, kHistoryJsonSql, table, key);
  return text;
}

// A whole minute as the page writes it: local wall clock with this machine's offset.
std::string local_text(sys_seconds instant) {
  // Takes the machine's offset at this instant in whole minutes, so a zone with seconds in its
  // offset is cut to minutes before it is both added and written.
  const auto offset = duration_cast<minutes>(local_offset_at(instant));
  // Adding the offset to the UTC instant gives the local wall clock; with an offset of -180
  // minutes, 12:00:00Z becomes 09:00:00, written with a trailing "Z".
  std::string utc = format_utc_seconds(instant + offset);  // the wall clock, written as if UTC
  utc.pop_back();                                         // its "Z"
  // The wall clock without "Z", followed by the offset as format_offset writes it, is the text the
  // page sends for starts_at and ends_at.
  return utc + format_offset(offset);
}

}  // namespace

// Every measure here picks its ids from the workshop with `bench.scalar` at registration time, so
// all runs of a measure read the same rows.
VELNO_BENCHMARKS(register_benchmarks_of_the_agenda) {
  // The busiest week of the last year.
  const std::string monday = bench.scalar(
      "SELECT date(starts_at,'weekday 1','-7 days') AS week FROM appointments WHERE starts_at>date('now','-1 year') "
      "GROUP BY week ORDER BY count(*) DESC LIMIT 1");
  // The week starts at 03:00Z on the Monday found above; `until` and `earliest` are this instant
  // moved seven days forward and back by SQLite.
  const std::string from = monday + "T03:00:00Z";
  const std::string until = bench.scalar("SELECT strftime('%Y-%m-%dT%H:%M:%SZ',?1,'+7 days')", {from});
  const std::string earliest = bench.scalar("SELECT strftime('%Y-%m-%dT%H:%M:%SZ',?1,'-7 days')", {from});
  // The binds line up with kWeekJsonSql as ?1=from, ?2=until, ?3=earliest, so the baseline keeps
  // rows that end after `from`, start before `until` and started after `earliest`, the same window
  // and page size (100) as the command's input.
  bench.read("agenda/load_agenda_week", Goal::within_ms(50), "load_agenda",
             R"({"input":{"from":")" + from + R"(","until":")" + until +
                 R"(","specialty":"","status":"","query":"","offset":0,"limit":100}})",
             kWeekJsonSql, {from, until, earliest});

  // The appointment with the most events, so its history page is the fullest the data offers.
  const std::string appointment = bench.scalar(
      "SELECT appointment_id FROM appointment_events GROUP BY appointment_id ORDER BY count(*) DESC LIMIT 1");
  bench.read("agenda/load_agenda_history", Goal::within_ms(50), "load_agenda_history",
             R"({"input":{"id":")" + appointment + R"(","offset":0}})",
             history_sql("appointment_events", "appointment_id"), {appointment});
  // Likewise the unit with the most events in agenda_resource_events.
  const std::string unit = bench.scalar(
      "SELECT resource_id FROM agenda_resource_events GROUP BY resource_id ORDER BY count(*) DESC LIMIT 1");
  bench.read("agenda/load_agenda_resource_history", Goal::within_ms(50), "load_agenda_resource_history",
             R"({"input":{"id":")" + unit + R"(","offset":0}})",
             history_sql("agenda_resource_events", "resource_id"), {unit});

  // Booking an active vehicle on an active unit for one hour, each run an hour later than the
  // last, years ahead of the workshop's bookings: the whole command (checks, conflict search,
  // the row, the booking, the event) against a bare transaction writing the same three rows.
  const std::string employee = bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL LIMIT 1");
  // Only a customer with at least one active vehicle qualifies, so the vehicle query below finds a
  // row for it.
  const std::string customer = bench.scalar(
      "SELECT c.id FROM customers c JOIN vehicles v ON v.customer_id=c.id WHERE c.archived_at IS NULL AND "
      "v.archived_at IS NULL LIMIT 1");
  const std::string vehicle =
      bench.scalar("SELECT id FROM vehicles WHERE customer_id=?1 AND archived_at IS NULL LIMIT 1", {customer});
  const std::string resource = bench.scalar("SELECT id FROM agenda_resources WHERE archived_at IS NULL LIMIT 1");
  // One counter shared by the measured and baseline closures, so every run of either one takes a
  // later hour than any run before it.
  static int serial = 0;
  // 2 January 2040 at 12:00 UTC, the base from which every booking is counted.
  const sys_seconds first = sys_days{2040y / January / 2} + hours(12);
  bench.add({.name = "agenda/change_agenda_save",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&bench, employee, customer, vehicle, resource, first](std::string& error) {
               // Two hours per step: serial 1 books 14:00–15:00, serial 2 books 16:00–17:00, so no
               // two bookings made here overlap, which matters because allow_overlap is false.
               const auto start = first + hours(2 * ++serial);
               // A new request id is drawn for every run, shaped like a version-4 UUID from random
               // hex; the times go through local_text because the page writes them as local time
               // with an offset.
               const std::string input =
                   R"({"input":{"request_id":")" + bench.scalar("SELECT lower(hex(randomblob(4)))||'-0000-4000-8000-'||"
                                                                "lower(hex(randomblob(6)))") +
                   R"(","employee_id":")" + employee + R"(","action":"save","entity_id":null,"expected_version":null,)"
                   R"("payload":{"title":"Revisão de medida","customer_id":")" + customer + R"(","vehicle_id":")" +
                   vehicle + R"(","employee_id":null,"order_id":null,"specialty":"mechanical","specialty_label":)"
                   R"("Mecânica geral","starts_at":")" + local_text(start) + R"(","ends_at":")" +
                   local_text(start + hours(1)) + R"(","priority":"normal","notes":"","allow_overlap":false,)"
                   R"("overlap_reason":"","resource_ids":[")" + resource + R"("]}}})";
               // The answer text is kept only as the error when the call does not resolve; a
               // resolved answer counts as success without being read.
               const auto answer = bench.workshop().caller().call("change_agenda", input);
               if (!answer.resolved) error = answer.text;
               return answer.resolved;
             }),
             .baseline = timed([&bench, employee, customer, vehicle, resource, first](std::string& error) {
               // Advances the same counter as the measured run, so the baseline's rows never share
               // an hour with the command's.
               const auto start = first + hours(2 * ++serial);
               // A random 32-hex id ties the three rows below together.
               const std::string id = bench.scalar("SELECT lower(hex(randomblob(16)))");
               // Writes the appointment (number one past the current maximum, UTC times with zero
               // offsets), its booking on the unit and one event, in one transaction, without any
               // of the command's checks or conflict search.
               return bench.bare_transaction_on_application({
                   {"INSERT INTO appointments(id,number,title,customer_id,vehicle_id,customer_name,vehicle_label,"
                    "specialty,specialty_label,starts_at,ends_at,start_offset_minutes,end_offset_minutes,priority) "
                    "SELECT ?1,(SELECT max(number)+1 FROM appointments),'Revisão de base',c.id,v.id,c.name,v.plate,"
                    "'mechanical','Mecânica geral',?4,?5,0,0,'normal' FROM customers c JOIN vehicles v ON "
                    "v.customer_id=c.id WHERE c.id=?2 AND v.id=?3",
                    {id, customer, vehicle, format_utc_seconds(start), format_utc_seconds(start + hours(1))}},
                   {"INSERT INTO appointment_resources(appointment_id,resource_id,resource_name,resource_kind) "
                    "SELECT ?1,id,name,kind FROM agenda_resources WHERE id=?2",
                    {id, resource}},
                   {"INSERT INTO appointment_events(id,request_id,command,appointment_id,action,detail,employee_id,"
                    "employee_name) SELECT lower(hex(randomblob(16))),lower(hex(randomblob(16))),'{}',?1,'save','{}',"
                    "id,name FROM employees WHERE id=?2",
                    {id, employee}},
               })(error);
             })});
}

}  // namespace velno::bench
