// The identity an order freezes at creation, and the active-employee check.
#include "service_orders/order_identity.hpp"

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "db/statement.hpp"
#include "service_orders/json_writer.hpp"
#include "registers/employees.hpp"

namespace velno::service_orders {
namespace {

using db::Statement;
using Json = nlohmann::json;

constexpr auto kCustomerNotFound = "Cliente ativo não encontrado.";
constexpr auto kVehicleNotOwned = "Veículo ativo deve pertencer ao cliente selecionado.";
constexpr auto kInspectionOfAnotherVehicle = "Vistoria deve pertencer ao mesmo veículo.";

// The single row of `sql`, or `refusal` when there is none or the lookup fails.
std::expected<Statement, std::string> row_or(sqlite3* db, std::string_view sql, std::initializer_list<db::SqlValue> values,
                                             std::string_view refusal) {
  // A prepare failure, a step failure and an empty result all collapse into the same refusal, so a
  // database fault here reads as the link check failing.
  auto statement = Statement::prepare(db, sql, values);
  if (!statement) return std::unexpected(std::string(refusal));
  const auto found = statement->step();
  if (!found || !*found) return std::unexpected(std::string(refusal));
  // The statement is moved out still positioned on its row, so the caller reads columns directly.
  return std::move(*statement);
}


}  // namespace

std::expected<std::string, std::string> require_active_employee(sqlite3* db, std::string_view employee_id) {
  // The UUID form is checked before the lookup, so a malformed id never reaches the register
  // query.
  TRY(parse_record_id(employee_id));
  return registers::require_active_employee(db, employee_id, kInactiveEmployee);
}

std::expected<Json, std::string> order_identity_snapshot(sqlite3* db, std::string_view customer_id,
                                                         std::string_view vehicle_id,
                                                         const std::optional<std::string>& inspection_id) {
  // The customer must not be archived. The vehicle lookup binds the same customer id, so a vehicle
  // of another customer or an archived one gives the same refusal.
  const auto customer = TRY(row_or(
      db, "SELECT id,name,phone,email,document,address FROM customers WHERE id=?1 AND archived_at IS NULL",
      {customer_id}, kCustomerNotFound));
  const auto vehicle = TRY(row_or(db,
                                  "SELECT id,plate,brand,model,year,color FROM vehicles "
                                  "WHERE id=?1 AND customer_id=?2 AND archived_at IS NULL",
                                  {vehicle_id, customer_id}, kVehicleNotOwned));
  // The workshop is the single row with id 1. A missing row becomes a database-error sentence
  // rather than a refusal.
  auto workshop = TRY(Statement::prepare(db, "SELECT name,phone,email,address,logo FROM workshop WHERE id=1"));
  if (!TRY(workshop.step())) return std::unexpected(db::db_error_message(db::other_error("workshop sem linha")));

  // nlohmann::json objects keep their keys sorted, so the order of the literals below does not
  // change the written text.
  Json identity = Json::object();
  identity["customer"] = {{"address", customer.text(5)}, {"document", customer.text(4)}, {"email", customer.text(3)},
                          {"id", customer.text(0)},      {"name", customer.text(1)},     {"phone", customer.text(2)}};
  identity["vehicle"] = {{"brand", vehicle.text(2)}, {"color", vehicle.text(5)}, {"id", vehicle.text(0)},
                         {"model", vehicle.text(3)}, {"plate", vehicle.text(1)},
                         {"year", vehicle.is_null(4) ? Json(nullptr) : Json(vehicle.integer(4))}};
  identity["workshop"] = {{"address", workshop.text(3)}, {"email", workshop.text(2)}, {"logo", optional_text_value(workshop, 4)},
                          {"name", workshop.text(0)},    {"phone", workshop.text(1)}};
  identity["inspection"] = nullptr;
  // Without an inspection id the member stays null. With one, the id's form is checked first, and
  // then the inspection must belong to the chosen vehicle.
  if (inspection_id) {
    TRY(parse_record_id(*inspection_id));
    const auto inspection = TRY(row_or(db, "SELECT number,inspected_at,responsible FROM inspections WHERE id=?1 AND vehicle_id=?2",
                                       {*inspection_id, vehicle_id}, kInspectionOfAnotherVehicle));
    identity["inspection"] = {{"id", *inspection_id},
                              {"inspected_at", inspection.text(1)},
                              {"number", inspection.integer(0)},
                              {"responsible", inspection.text(2)}};
  }
  return identity;
}

}  // namespace velno::service_orders
