// check_estimate_references: one query per rule, in the order the sentences are answered.
#include "estimates/references.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "common/expected.hpp"
#include "db/statement.hpp"

namespace velno::estimates {
namespace {

constexpr auto kCustomerVehicleInvalid = "Selecione cliente ativo e veículo ativo pertencente a ele.";
constexpr auto kEmployeeRequired = "Selecione o funcionário responsável antes de emitir.";
constexpr auto kEmployeeInactive = "Selecione funcionário ativo.";
constexpr auto kDamageOfOtherVehicle = "A avaria de origem deve pertencer ao mesmo veículo.";
constexpr auto kInspectionOfOtherVehicle = "A vistoria deve pertencer ao veículo selecionado.";

// The single integer of a one-row query.
std::expected<std::int64_t, std::string> count_of(sqlite3* db, std::string_view sql,
                                                  std::initializer_list<db::SqlValue> values) {
  auto statement = TRY(db::Statement::prepare(db, sql, values));
  // A count(*) query always yields one row. The 0 for a missing row makes the callers' `!= 1`
  // tests treat that case as a non-match rather than an error.
  if (!TRY(statement.step())) return 0;
  return statement.integer(0);
}

}  // namespace

std::expected<void, std::string> check_estimate_references(sqlite3* db, const EstimateInput& input,
                                                           bool employee_required) {
  // The count is 1 only when the vehicle exists, its customer_id is the given customer, and
  // neither row is archived. A vehicle of another customer, or an archived one, gives 0.
  const auto pair = TRY(count_of(db,
                                 "SELECT count(*) FROM vehicles v JOIN customers c ON c.id=v.customer_id "
                                 "WHERE v.id=?1 AND c.id=?2 AND v.archived_at IS NULL AND c.archived_at IS NULL",
                                 {input.vehicle_id, input.customer_id}));
  if (pair != 1) return std::unexpected(kCustomerVehicleInvalid);

  // Without an employee, the check fails only when the caller requires one; save_estimate passes
  // false, so a draft may leave it empty.
  if (!input.employee_id) {
    if (employee_required) return std::unexpected(kEmployeeRequired);
  } else if (TRY(count_of(db, "SELECT count(*) FROM employees WHERE id=?1 AND archived_at IS NULL",
                          {*input.employee_id})) != 1) {
    return std::unexpected(kEmployeeInactive);
  }

  // The damage statement is prepared only if some item names a damage. It is then reset and
  // rebound for each such item, so an estimate of plain lines runs no damage query.
  if (std::ranges::any_of(input.items, [](const EstimateItem& item) { return item.source_damage_id.has_value(); })) {
    auto damage = TRY(db::Statement::prepare(
        db,
        "SELECT EXISTS(SELECT 1 FROM inspection_damages d JOIN inspections i ON i.id=d.inspection_id "
        "WHERE d.id=?1 AND i.vehicle_id=?2)"));
    for (const auto& item : input.items) {
      if (!item.source_damage_id) continue;
      damage.reset();
      damage.bind(1, *item.source_damage_id);
      damage.bind(2, input.vehicle_id);
      // The first item whose damage is missing, or belongs to an inspection of another vehicle,
      // stops the loop with that sentence.
      if (!TRY(damage.step()) || damage.integer(0) == 0) return std::unexpected(kDamageOfOtherVehicle);
    }
  }

  // The inspection is checked last and only for its vehicle; its archive state is not read.
  if (input.inspection_id &&
      TRY(count_of(db, "SELECT count(*) FROM inspections WHERE id=?1 AND vehicle_id=?2",
                   {*input.inspection_id, input.vehicle_id})) != 1) {
    return std::unexpected(kInspectionOfOtherVehicle);
  }
  return {};
}

}  // namespace velno::estimates
