// Record history pages on the ten-year workshop: the customer with the most history (a fleet),
// an ordinary customer, and their vehicles. A page is a bounded read: goal 50 ms. The baseline
// gathers the same kinds of rows for the same subject with plain SQL and writes the page as JSON.
#include "harness/harness.hpp"

namespace velno::bench {
namespace {

// The subject's documents newest first, one page of them as JSON. ?1 subject id, ?2 offset,
// ?3 kind filter ('' for all).
constexpr auto kCustomerPage =
    "SELECT json_group_array(json_object('kind', kind, 'id', id, 'created_at', created_at)) FROM ("
    "SELECT 'inspection' AS kind, id, created_at FROM inspections "
    "WHERE (?3 = '' OR ?3 = 'inspection') AND json_extract(snapshot, '$.customer.id') = ?1 "
    "UNION ALL SELECT 'estimate', id, created_at FROM estimate_revisions WHERE (?3 = '' OR ?3 = 'estimate') AND customer_id = ?1 "
    "UNION ALL SELECT 'order', id, created_at FROM service_orders WHERE (?3 = '' OR ?3 = 'order') AND customer_id = ?1 "
    "UNION ALL SELECT 'appointment', id, created_at FROM appointments WHERE (?3 = '' OR ?3 = 'appointment') AND customer_id = ?1 "
    "UNION ALL SELECT 'finance', id, created_at FROM finance_titles WHERE (?3 = '' OR ?3 = 'finance') AND customer_id = ?1 "
    "ORDER BY created_at DESC, id LIMIT 25 OFFSET CAST(?2 AS INTEGER))";
// The vehicle's documents, newest first, 25 to a page, ordered like the customer page (?1 vehicle
// id, ?2 offset). Finance titles are reached through their links to the vehicle's service orders,
// not through a column of their own.
constexpr auto kVehiclePage =
    "SELECT json_group_array(json_object('kind', kind, 'id', id, 'created_at', created_at)) FROM ("
    "SELECT 'inspection' AS kind, id, created_at FROM inspections WHERE vehicle_id = ?1 "
    "UNION ALL SELECT 'estimate', id, created_at FROM estimate_revisions WHERE vehicle_id = ?1 "
    "UNION ALL SELECT 'order', id, created_at FROM service_orders WHERE vehicle_id = ?1 "
    "UNION ALL SELECT 'appointment', id, created_at FROM appointments WHERE vehicle_id = ?1 "
    "UNION ALL SELECT 'finance', t.id, t.created_at FROM finance_titles t JOIN finance_order_links l ON "
    "l.title_id = t.id JOIN service_orders o ON o.id = l.order_id WHERE o.vehicle_id = ?1 "
    "ORDER BY created_at DESC, id LIMIT 25 OFFSET CAST(?2 AS INTEGER))";

// Builds the command's input by plain concatenation with no escaping, so ids and kinds must hold
// no quotes or backslashes. Example: ("customer", X, 0, "") gives
// {"input":{"subject":"customer","id":"X","kind":"","offset":0,"limit":25}}.
std::string history_arguments(const std::string& subject, const std::string& id, std::int64_t offset,
                              const std::string& kind) {
  // The limit of 25 matches the baselines' LIMIT 25, so both sides read a page of the same length.
  return R"({"input":{"subject":")" + subject + R"(","id":")" + id + R"(","kind":")" + kind + R"(","offset":)" +
         std::to_string(offset) + R"(,"limit":25}})";
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_record_history) {
  // The customer with the most orders; ties go to the lowest id, so each run picks the same fleet.
  const auto fleet = bench.scalar("SELECT customer_id FROM service_orders GROUP BY customer_id ORDER BY count(*) DESC, customer_id LIMIT 1");
  // The lowest-id customer with 3 to 6 orders, a history of ordinary length.
  const auto ordinary = bench.scalar(
      "SELECT customer_id FROM service_orders GROUP BY customer_id HAVING count(*) BETWEEN 3 AND 6 ORDER BY customer_id LIMIT 1");
  // The fleet's vehicle with the most orders, so the vehicle page also has a long history.
  const auto fleet_vehicle = bench.scalar("SELECT vehicle_id FROM service_orders WHERE customer_id = ?1 GROUP BY vehicle_id "
                                          "ORDER BY count(*) DESC, vehicle_id LIMIT 1", {fleet});
  // Any one vehicle of the ordinary customer: with no ORDER BY, whichever row SQLite returns
  // first.
  const auto ordinary_vehicle = bench.scalar("SELECT vehicle_id FROM service_orders WHERE customer_id = ?1 LIMIT 1", {ordinary});
  // Counts only orders, estimate revisions and appointments, not inspections or finance titles, so
  // this is at most the history's full length.
  const auto fleet_rows = std::stoll(bench.scalar(
      "SELECT (SELECT count(*) FROM service_orders WHERE customer_id = ?1) + (SELECT count(*) FROM estimate_revisions "
      "WHERE customer_id = ?1) + (SELECT count(*) FROM appointments WHERE customer_id = ?1)", {fleet}));
  // Half that count, so the offset lands far from the start but inside the history. Example: 800
  // orders, 300 revisions and 100 appointments give 1200, so the deep page starts at offset 600.
  const auto deep = fleet_rows / 2;

  // One measure per call. The baseline SQL is chosen by subject, and the binds are id, offset as
  // text (cast back to an integer in SQL) and kind.
  const auto page = [&](const char* name, const std::string& subject, const std::string& id, std::int64_t offset,
                        const std::string& kind) {
    bench.read(name, Goal::within_ms(50), "load_record_history", history_arguments(subject, id, offset, kind),
               subject == "customer" ? kCustomerPage : kVehiclePage, {id, std::to_string(offset), kind});
  };
  page("history/fleet_customer_first_page", "customer", fleet, 0, "");
  page("history/fleet_customer_deep_page", "customer", fleet, deep, "");
  // The kind "finance" matches the literal in the baseline's finance branch, so both sides keep
  // only titles.
  page("history/fleet_customer_titles", "customer", fleet, 0, "finance");
  page("history/ordinary_customer", "customer", ordinary, 0, "");
  page("history/fleet_vehicle", "vehicle", fleet_vehicle, 0, "");
  page("history/ordinary_vehicle", "vehicle", ordinary_vehicle, 0, "");
}

}  // namespace velno::bench
