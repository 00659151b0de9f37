// Completing and cancelling an inspection (see transition.hpp).
//
// The registers are read as the single vehicle, its customer and the workshop, in one read
// transaction, instead of the whole workspace: a completion would otherwise write every
// customer and vehicle of the workshop as JSON to find two of them. The tests compare the
// frozen snapshot with the one the workspace gives.
#include "inspections/transition.hpp"

#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "inspections/detail.hpp"
#include "inspections/edit_guard.hpp"
#include "inspections/photo_files.hpp"
#include "inspections/validation.hpp"
#include "inspections/vocabulary.hpp"
#include "registers/employees.hpp"
#include "registers/register_rows.hpp"
#include "registers/workshop.hpp"
#include "registers/workshop_json.hpp"

namespace velno::inspections {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kCompleted = "completed";
constexpr std::string_view kCancelled = "cancelled";
constexpr auto kReasonRequired = "Informe responsável e motivo do cancelamento, quando aplicável.";
constexpr auto kCompletionFieldsMissing =
    "Para concluir, selecione um funcionário ativo e informe quilometragem e combustível.";
constexpr auto kVehicleMissing = "Veículo ausente.";
constexpr auto kCustomerMissing = "Cliente ausente.";
constexpr auto kRegistersArchived = "Restaure o veículo e cliente antes de concluir.";
constexpr auto kEmployeeNotActiveToFinish = "Selecione um funcionário ativo antes de concluir.";
constexpr auto kUnauthenticatedActor = "Registro local (sem autenticação)";

std::expected<void, std::string> check_transition_input(const Transition& input) {
  if (input.status != kCompleted && input.status != kCancelled) return std::unexpected(kInvalidChoice);
  TRY(check_text_limit(input.actor, 120));
  TRY(check_text_limit(input.reason, 1000));
  if (input.status == kCancelled && trim_unicode_whitespace(input.reason).empty()) {
    return std::unexpected(kReasonRequired);
  }
  return {};
}

// The vehicle, its customer and the workshop, read together.
struct Registers {
  std::optional<registers::Json> vehicle;
  std::optional<registers::Json> customer;
  registers::Workshop workshop;
};

std::expected<Registers, db::DbError> read_registers(sqlite3* db, std::string_view vehicle_id) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  Registers found;
  found.vehicle = TRY(registers::read_vehicle(db, vehicle_id));
  if (found.vehicle) found.customer = TRY(registers::read_customer(db, found.vehicle->at("customer_id").get<std::string>()));
  found.workshop = TRY(registers::read_workshop(db));
  TRY(transaction.commit());
  return found;
}

Json member(const registers::Json& record, std::initializer_list<const char*> keys) {
  Json value = Json::object();
  for (const char* key : keys) value[key] = record.at(key);
  return value;
}

// {customer, vehicle, workshop} as the registers hold them now; `responsible` is added inside
// the transaction, once the employee's current name is known.
std::expected<Json, std::string> identity_snapshot(sqlite3* db, const InspectionDetail& inspection) {
  const auto found = TRY(read_registers(db, inspection.vehicle_id));
  if (!found.vehicle) return std::unexpected(kVehicleMissing);
  if (!found.customer) return std::unexpected(kCustomerMissing);
  if (!found.vehicle->at("archived_at").is_null() || !found.customer->at("archived_at").is_null()) {
    return std::unexpected(kRegistersArchived);
  }
  return Json{{"customer", member(*found.customer, {"document", "id", "name", "phone"})},
              {"vehicle", member(*found.vehicle, {"brand", "color", "id", "model", "plate", "year"})},
              {"workshop", registers::workshop_to_value(found.workshop)}};
}

// Proves, before the inspection is closed for good, that every active photo and its thumbnail
// can still be read; the first photo read's refusal is the answer.
std::expected<void, std::string> check_photos_readable(db::DatabaseGuard& db, const InspectionDetail& inspection) {
  for (const auto& photo : inspection.photos) {
    for (const bool thumbnail : {false, true}) {
      TRY(read_photo_file(db.connection(), db.path(), photo.id, thumbnail));
    }
  }
  return {};
}

std::expected<void, std::string> write_transition(sqlite3* db, const Transition& input,
                                                  const InspectionDetail& inspection, std::optional<Json> snapshot) {
  auto transaction = TRY(db::Transaction::begin(db));
  TRY(check_editable_inspection(db, input.id, input.expected_version));
  std::string name;
  std::optional<std::string> snapshot_text;
  if (snapshot) {
    name = TRY(registers::require_active_employee(db, *inspection.employee_id, kEmployeeNotActiveToFinish));
    (*snapshot)["responsible"] = Json{{"employee_id", *inspection.employee_id}, {"name", name}};
    snapshot_text = snapshot->dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    name = inspection.responsible;
  }
  const std::string_view actor = trim_unicode_whitespace(name).empty() ? std::string_view(kUnauthenticatedActor) : name;
  TRY(append_inspection_history(db, input.id, input.status, actor, input.reason));
  TRY(db::execute(db,
                  "UPDATE inspections SET status=?2,version=version+1,snapshot=?3,responsible=?4,"
                  "completed_at=CASE WHEN ?2='completed' THEN strftime('%Y-%m-%dT%H:%M:%fZ','now') END,"
                  "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
                  {input.id, input.status, snapshot_text, name}));
  TRY(transaction.commit());
  return {};
}

}  // namespace

std::expected<bridge::RawJson, std::string> transition_inspection(const Transition& input, db::DatabaseGuard& db) {
  TRY(check_transition_input(input));
  const auto inspection = TRY(load_inspection(db.connection(), input.id));
  std::optional<Json> snapshot;
  if (input.status == kCompleted) {
    if (!inspection.mileage || !inspection.employee_id || inspection.fuel == kFuelNotInformed) {
      return std::unexpected(kCompletionFieldsMissing);
    }
    snapshot = TRY(identity_snapshot(db.connection(), inspection));
    TRY(check_photos_readable(db, inspection));
  }
  TRY(write_transition(db.connection(), input, inspection, std::move(snapshot)));
  return inspection_answer(db.connection(), input.id);
}

}  // namespace velno::inspections
