// The agenda's shaped queries against the statements they replace, on generated appointments:
// the overlap search and the agenda read bound `starts_at` from below by the longest
// appointment (seven days) and skip the search folding for an empty search; both must answer
// exactly the rows the plain statements answer.
#include <gtest/gtest.h>

#include <random>

#include "agenda/appointments.hpp"
#include "agenda_fixture.hpp"
#include "common/clock.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"

namespace velno::test {
namespace {

using namespace std::chrono;

// The reference overlap statement. ?1 is the appointment to exclude and ?2/?3 the span, which
// overlaps when starts_at < end and ends_at > start. ?4 is the vehicle, ?5 the employee or NULL,
// and ?6 a JSON array of unit ids. Only scheduled, arrived and in_progress rows count.
// matching_resources joins the shared unit names with ' / ', or is '' when only the vehicle or
// employee clashes.
constexpr auto kPlainConflictsSql =
    "SELECT a.id,a.number,a.title,a.starts_at,a.ends_at,a.employee_name,a.vehicle_label,COALESCE((SELECT "
    "group_concat(ar.resource_name,' / ') FROM appointment_resources ar WHERE ar.appointment_id=a.id AND "
    "ar.resource_id IN(SELECT value FROM json_each(?6))),'') AS matching_resources FROM appointments a WHERE a.id<>?1 "
    "AND a.status IN('scheduled','arrived','in_progress') AND a.starts_at<?3 AND a.ends_at>?2 AND (a.vehicle_id=?4 OR "
    "(?5 IS NOT NULL AND a.employee_id=?5) OR EXISTS(SELECT 1 FROM appointment_resources ar WHERE "
    "ar.appointment_id=a.id AND ar.resource_id IN(SELECT value FROM json_each(?6)))) ORDER BY a.starts_at";

// The reference read filter. ?1/?2 are from/until, ?3 an employee or NULL, and ?4 a specialty and
// ?5 a status, where '' means any. ?6 is a LIKE pattern over velno_search of the joined text, with
// a backslash escape, and ?7 a unit or NULL.
constexpr auto kPlainFilter =
    " FROM appointments a WHERE a.starts_at<?2 AND a.ends_at>?1 AND (?3 IS NULL OR a.employee_id=?3) AND (?4='' OR "
    "a.specialty=?4) AND (?5='' OR a.status=?5) AND velno_search(CAST(a.number AS TEXT)||' '||a.title||' '||"
    "a.customer_name||' '||a.vehicle_label||' '||COALESCE(a.employee_name,'')||' '||a.specialty_label) LIKE ?6 "
    "ESCAPE '\\' AND (?7 IS NULL OR EXISTS(SELECT 1 FROM appointment_resources ar WHERE ar.appointment_id=a.id AND "
    "ar.resource_id=?7))";

class ShapedQueries : public AgendaFixture {
 protected:
  // A month of appointments written straight into the tables (each with a reason, so that any
  // overlap is allowed): durations from one minute to seven days, every status, three
  // vehicles, two employees or none, and up to three of four units.
  ShapedQueries() {
    // The plain statements call velno_search, so it must be registered on the connection they run
    // on.
    EXPECT_TRUE(db::register_sql_functions(raw_));
    vehicles_ = {vehicle_, add_vehicle(customer_, "XYZ9W87"), add_vehicle(customer_, "KLM4N56")};
    employees_ = {add_employee("Carla Dias"), add_employee("Davi Reis")};
    for (int n = 0; n < 4; ++n) units_.push_back(add_resource("Box " + std::to_string(n))["id"].get<std::string>());
    // Minutes, from one minute up to 10080, which is seven days.
    constexpr int kDurations[] = {1, 30, 60, 240, 1440, 4320, 10080};
    // 400 appointments, numbered 1 to 400; the probes pick ids_ by index 0 to 399.
    for (int n = 1; n <= 400; ++n) {
      const auto id = new_record_id();
      // Starts fall anywhere in the 30 days from base_, to the minute.
      const auto start = base_ + minutes(random_(0, 30 * 1440));
      const auto end = start + minutes(kDurations[random_(0, 6)]);
      // 2 means no employee, giving NULL employee_id and employee_name.
      const auto employee = random_(0, 2);
      exec("INSERT INTO appointments(id,number,title,customer_id,vehicle_id,customer_name,vehicle_label,employee_id,"
           "employee_name,specialty,specialty_label,starts_at,ends_at,start_offset_minutes,end_offset_minutes,"
           "overlap_reason) VALUES('" + id + "'," + std::to_string(n) + ",'Serviço " + std::to_string(n % 7) + "','" +
           customer_ + "','" + vehicles_[random_(0, 2)] + "','Maria Lima','Placa " + std::to_string(n % 3) + "'," +
           (employee == 2 ? "NULL,NULL" : "'" + employees_[employee] + "','Funcionário " + std::to_string(employee) + "'") +
           ",'" + (n % 5 ? "mechanical" : "custom") + "','Rótulo','" + format_utc_seconds(start) + "','" +
           format_utc_seconds(end) + "',-180,-180,'gerado')");
      for (std::size_t u = 0; u < units_.size(); ++u) {
        // Each unit is booked with a one-in-four chance, copying its id, name and kind from
        // agenda_resources.
        if (random_(0, 3) == 0) {
          exec("INSERT INTO appointment_resources SELECT '" + id + "',id,name,kind FROM agenda_resources WHERE id='" +
               units_[u] + "'");
        }
      }
      const int status = random_(0, 5);
      // A status is reached one update at a time along its path; the empty path leaves the
      // inserted row's status as it is.
      const std::vector<std::vector<const char*>> paths = {
          {}, {"arrived"}, {"arrived", "in_progress"}, {"arrived", "in_progress", "completed"}, {"cancelled"}, {"no_show"}};
      for (const auto* step : paths[static_cast<std::size_t>(status)]) {
        exec("UPDATE appointments SET status='" + std::string(step) + "' WHERE id='" + id + "'");
      }
      ids_.push_back(id);
    }
  }

  struct Random {
    // A fixed seed makes the generated month and every probe the same on each run; both bounds of
    // the distribution are inclusive.
    std::mt19937 engine{20300310};
    int operator()(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
  } random_;
  // 03:00 UTC on 1 March 2030, that is, midnight at -03:00.
  const sys_seconds base_ = sys_days{2030y / March / 1} + hours(3);
  std::vector<std::string> vehicles_, employees_, units_, ids_;
};

TEST_F(ShapedQueries, OverlapSearchAnswersThePlainStatementsRows) {
  for (int probe = 0; probe < 300; ++probe) {
    // Probes start up to eight days before the month. Rows that began before a window but last up
    // to seven days are still found, which exercises the seven-day lower bound.
    const auto start = base_ + minutes(random_(-8 * 1440, 38 * 1440));
    const auto end = start + minutes(random_(1, 10080));
    const auto starts_at = format_utc_seconds(start), ends_at = format_utc_seconds(end);
    // Half the probes exclude an existing appointment by id; the other half use a fresh id that
    // excludes nothing.
    const auto id = random_(0, 1) ? ids_[static_cast<std::size_t>(random_(0, 399))] : new_record_id();
    const auto& vehicle = vehicles_[static_cast<std::size_t>(random_(0, 2))];
    const int employee = random_(0, 2);
    std::optional<std::string_view> employee_id;
    if (employee < 2) employee_id = employees_[static_cast<std::size_t>(employee)];
    std::vector<std::string> units;
    for (const auto& unit : units_) {
      // Each unit is included with a one-in-three chance, so the list may be empty and ?6 then
      // becomes "[]".
      if (random_(0, 2) == 0) units.push_back(unit);
    }
    const auto shaped = agenda::find_conflicting_appointments(
        raw_, {.appointment_id = id, .starts_at = starts_at, .ends_at = ends_at, .vehicle_id = vehicle,
               .employee_id = employee_id, .resource_ids = units});
    ASSERT_TRUE(shaped) << shaped.error();
    // The plain statement reads the unit list through json_each, so it gets the ids as JSON text.
    const auto unit_list = json(units).dump();
    const auto plain =
        db::query_rows_json(raw_, kPlainConflictsSql, {id, starts_at, ends_at, vehicle, employee_id, unit_list});
    ASSERT_TRUE(plain) << plain.error();
    // The shaped and plain results must match row for row, in the same order.
    EXPECT_EQ(*shaped, *plain) << starts_at << " " << ends_at;
  }
}

TEST_F(ShapedQueries, AgendaReadAnswersThePlainStatementsRows) {
  const std::string plain_page = "SELECT a.id" + std::string(kPlainFilter) + " ORDER BY a.starts_at,a.number";
  const std::string plain_count = "SELECT count(*)" + std::string(kPlainFilter);
  // The repeated "" makes empty searches more likely. "funcionario 0" has no accent, unlike the
  // stored "Funcionário 0", so it only matches through velno_search folding.
  const char* const queries[] = {"", "", "", "serviço 3", "placa 1", "funcionario 0", "1"};
  const char* const statuses[] = {"", "", "scheduled", "cancelled"};
  for (int probe = 0; probe < 150; ++probe) {
    const auto from = base_ + minutes(random_(-10 * 1440, 35 * 1440));
    // Every tenth probe spans up to 60 days, far beyond the longest appointment.
    const auto until = from + minutes(random_(1, probe % 10 == 0 ? 60 * 1440 : 8 * 1440));
    json input = {{"from", format_utc_seconds(from)}, {"until", format_utc_seconds(until)},
                  {"employee_id", nullptr}, {"resource_id", nullptr}, {"specialty", random_(0, 3) ? "" : "custom"},
                  {"status", statuses[random_(0, 3)]}, {"query", queries[random_(0, 6)]}, {"offset", 0},
                  {"limit", 200}};
    // An employee filter in one probe out of four, and a unit filter in one out of four below.
    if (random_(0, 3) == 0) input["employee_id"] = employees_[static_cast<std::size_t>(random_(0, 1))];
    if (random_(0, 3) == 0) input["resource_id"] = units_[static_cast<std::size_t>(random_(0, 3))];
    const auto answer = ok("load_agenda", input);

    // The plain statement gets the same LIKE pattern that like_pattern makes from the query.
    const std::string pattern = db::like_pattern(input["query"].get<std::string>());
    std::optional<std::string> employee, unit;
    if (input["employee_id"].is_string()) employee = input["employee_id"].get<std::string>();
    if (input["resource_id"].is_string()) unit = input["resource_id"].get<std::string>();
    const auto from_text = input["from"].get<std::string>(), until_text = input["until"].get<std::string>();
    const auto specialty = input["specialty"].get<std::string>(), status = input["status"].get<std::string>();
    const auto rows = db::query_rows_json(raw_, plain_page,
                                          {from_text, until_text, employee, specialty, status, pattern, unit});
    ASSERT_TRUE(rows) << rows.error();
    const auto total = db::query_rows_json(raw_, plain_count,
                                           {from_text, until_text, employee, specialty, status, pattern, unit});
    ASSERT_TRUE(total) << total.error();
    // total counts every matching row, not just the page.
    EXPECT_EQ(answer["total"], (*total)[0]["count(*)"]) << input.dump();
    // With offset 0, the page holds the first matching rows up to the limit of 200.
    ASSERT_EQ(answer["appointments"].size(), std::min<std::size_t>(rows->size(), 200)) << input.dump();
    for (std::size_t n = 0; n < answer["appointments"].size(); ++n) {
      EXPECT_EQ(answer["appointments"][n]["id"], (*rows)[n]["id"]) << input.dump();
    }
  }
}

TEST_F(ShapedQueries, FutureBookingsOfUnitsCountAsThePlainStatement) {
  // Around now: begun seven days ago to the second and still running, begun long ago and ended
  // a minute ago, running now, cancelled though running, and later ones from the fixture.
  const auto now = floor<seconds>(system_clock::now());
  const std::pair<sys_seconds, sys_seconds> spans[] = {{now - hours(7 * 24) + minutes(2), now + minutes(1)},
                                                       {now - hours(6 * 24), now - minutes(1)},
                                                       {now - hours(1), now + hours(1)},
                                                       {now - hours(2), now + hours(3)}};
  // After the increment in each insert, the four spans get numbers 1001 to 1004.
  int number = 1000;
  for (const auto& [start, end] : spans) {
    const auto id = new_record_id();
    exec("INSERT INTO appointments(id,number,title,customer_id,vehicle_id,customer_name,vehicle_label,specialty,"
         "specialty_label,starts_at,ends_at,start_offset_minutes,end_offset_minutes,overlap_reason) VALUES('" + id +
         "'," + std::to_string(++number) + ",'Agora','" + customer_ + "','" + vehicles_[0] + "','Maria Lima','Placa',"
         "'mechanical','Rótulo','" + format_utc_seconds(start) + "','" + format_utc_seconds(end) + "',-180,-180,'gerado')");
    // Each appointment books units_[0] and units_[number % 4]. 1001 to 1003 add units 1 to 3,
    // while 1004 gives units_[0] twice, so IN yields one row.
    exec("INSERT INTO appointment_resources SELECT '" + id + "',id,name,kind FROM agenda_resources WHERE id IN('" +
         units_[0] + "','" + units_[static_cast<std::size_t>(number % 4)] + "')");
    // 1004 is the fourth span, cancelled while running, so it must not count.
    if (number == 1004) exec("UPDATE appointments SET status='cancelled' WHERE id='" + id + "'");
  }
  // A booking counts while it is active and ends after now, compared as UTC text. Units come
  // active first, then by name case-insensitively, then by id.
  const auto plain = db::query_rows_json(
      raw_,
      "SELECT r.id,(SELECT count(*) FROM appointment_resources ar JOIN appointments a ON a.id=ar.appointment_id "
      "WHERE ar.resource_id=r.id AND a.status IN('scheduled','arrived','in_progress') "
      "AND a.ends_at>strftime('%Y-%m-%dT%H:%M:%SZ','now')) AS future_bookings FROM agenda_resources r "
      "ORDER BY r.archived_at IS NOT NULL,r.name COLLATE NOCASE,r.id");
  ASSERT_TRUE(plain) << plain.error();
  // The resources list does not depend on the agenda window or the page limit; it is compared unit
  // by unit against every agenda_resources row.
  const auto answer = ok("load_agenda", {{"from", format_utc_seconds(now)}, {"until", format_utc_seconds(now + hours(24))},
                                         {"employee_id", nullptr}, {"resource_id", nullptr}, {"specialty", ""},
                                         {"status", ""}, {"query", ""}, {"offset", 0}, {"limit", 10}});
  ASSERT_EQ(answer["resources"].size(), plain->size());
  for (std::size_t n = 0; n < plain->size(); ++n) {
    EXPECT_EQ(answer["resources"][n]["id"], (*plain)[n]["id"]);
    EXPECT_EQ(answer["resources"][n]["future_bookings"], (*plain)[n]["future_bookings"]);
  }
  // units_[0] sorts first by name and is booked by the running appointments, so the count above is
  // not all zeros.
  EXPECT_GT((*plain)[0]["future_bookings"].get<int>(), 0);
}

}  // namespace
}  // namespace velno::test
