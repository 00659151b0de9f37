// Row readers of the registers: the customers and vehicles lists and the workshop row of the
// workspace load, each mapping its statement's columns by position into a plain record.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/db_error.hpp"

namespace velno::db {

inline constexpr auto kCustomersListSql =
    "SELECT id,name,document,phone,email,address,notes,created_at,updated_at,archived_at\n"
    "FROM customers ORDER BY name COLLATE NOCASE, id;\n";
inline constexpr auto kVehiclesListSql =
    "SELECT id,customer_id,plate,brand,model,year,color,notes,created_at,updated_at,archived_at\n"
    "FROM vehicles ORDER BY created_at DESC, id;\n";
inline constexpr auto kWorkshopSql = "SELECT name,phone,email,address,logo FROM workshop WHERE id=1";

struct CustomerRow {
  std::string id, name, document, phone, email, address, notes, created_at, updated_at;
  std::optional<std::string> archived_at;
};

struct VehicleRow {
  std::string id, customer_id, plate, brand, model;
  std::optional<std::int32_t> year;
  std::string color, notes, created_at, updated_at;
  std::optional<std::string> archived_at;
};

struct WorkshopRow {
  std::string name, phone, email, address;
  std::optional<std::string> logo;  // a data URL
};

// Map the current row of the matching statement above. A required text column that is NULL
// or not text, or a year outside the signed 32-bit range, answers a column error.
std::expected<CustomerRow, DbError> read_customer_row(sqlite3_stmt* statement);
std::expected<VehicleRow, DbError> read_vehicle_row(sqlite3_stmt* statement);
std::expected<WorkshopRow, DbError> read_workshop_row(sqlite3_stmt* statement);

// Run the statements above and map every row; the first failure answers its error and
// discards the rows read. load_workshop answers a no-row error when the row is missing.
std::expected<std::vector<CustomerRow>, DbError> load_customer_rows(sqlite3* connection);
std::expected<std::vector<VehicleRow>, DbError> load_vehicle_rows(sqlite3* connection);
std::expected<WorkshopRow, DbError> load_workshop(sqlite3* connection);

}  // namespace velno::db
