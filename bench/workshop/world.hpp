// What the generator's phases share: the scale, the connection, the registers written so far
// and the documents that later phases link to. Phases run in a fixed order, one writer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "workshop/calendar.hpp"
#include "workshop/generator.hpp"
#include "workshop/photos.hpp"
#include "workshop/random.hpp"

namespace velno::workshop {

struct Employee {
  std::string id, name;
  std::int64_t hired_day, left_day;  // active on [hired_day, left_day); left_day = kToday when still there
};

struct Customer {
  std::string id, name, phone;
  std::int64_t created_day;
  bool archived = false;
};

struct Vehicle {
  std::string id, plate, label;  // label: "ABC1D23 · Fiat Argo"
  std::size_t customer;          // index into World::customers
  std::int64_t created_day;
  bool archived = false;
};

struct Inspection {
  std::string id;
  std::size_t vehicle;
  std::int64_t day;
  std::vector<std::string> damage_ids;  // active damages, for estimate items
};

// An approved revision that a service order may start from.
struct ApprovedRevision {
  std::string revision_id, estimate_id, snapshot_text;
  std::optional<std::string> inspection_id;
  std::vector<std::string> item_ids;
  std::size_t vehicle;
  std::int64_t total_cents;
  std::int64_t day;
};

struct Order {
  std::string id;
  std::size_t vehicle;
  std::int64_t day;  // opened on
  std::string final_status;
  std::optional<std::string> revision_id, estimate_id;  // when it came from an approved estimate
  std::int64_t total_cents;
  std::vector<std::string> material_ids;  // with the unit "unit", for stock consumption
  std::string employee_id, employee_name;
};

struct World {
  sqlite3* db;
  WorkshopScale scale;
  std::filesystem::path media_folder;
  PhotoWriter* photos = nullptr;
  std::vector<Employee> employees{};
  std::vector<Customer> customers{};
  std::vector<Vehicle> vehicles{};
  std::vector<Inspection> inspections{};
  std::vector<ApprovedRevision> approved{};
  std::vector<Order> orders{};
  std::vector<std::string> supplier_ids{}, supplier_names{}, purchase_receive_events{};  // receive event per purchase
  std::vector<std::string> purchase_suppliers{};  // supplier index per purchase receive event, as id
  std::vector<std::int64_t> purchase_totals{}, purchase_days{};

  // Scaled count: `full` at scale 1, never below `minimum`.
  std::int64_t count(std::int64_t full, std::int64_t minimum = 1) const;
  // A vehicle registered by `day` (vehicles are kept ordered by that day), chosen by `random`.
  std::size_t vehicle_on(std::int64_t day, Random& random) const;
  // An employee active on `day`, chosen by `random`.
  const Employee& employee_on(std::int64_t day, Random& random) const;
  // A working moment of `day`: 08:00 to 17:59 local.
  static LocalMoment working_moment(std::int64_t day, Random& random);
  // The day of the n-th of `total` documents spread over the history, denser in later years as
  // the workshop grew.
  static std::int64_t spread_day(std::int64_t n, std::int64_t total);
};

// The phases, in the order they run (each documents what it writes).
void generate_registers(World& world);
void generate_inspections(World& world);
void generate_estimates(World& world);
void generate_service_orders(World& world);
void generate_inventory(World& world);
void generate_agenda(World& world);
void close_service_orders(World& world);
void generate_finance(World& world);
void archive_registers(World& world);

// Small JSON texts written by hand: a string literal with the escapes JSON needs.
std::string json_string(std::string_view text);

}  // namespace velno::workshop
