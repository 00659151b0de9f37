// Bridge arms of the register commands.
#include "registers/command_arms.hpp"

#include "registers/catalogue.hpp"
#include "registers/customers.hpp"
#include "registers/employees.hpp"
#include "registers/specialties.hpp"
#include "registers/vehicles.hpp"
#include "registers/workshop.hpp"
#include "registers/workspace.hpp"

namespace velno::registers::arms {

// Every arm except load_workspace funnels its registers call through here.
ArmResult to_arm_result(Answer&& answer) {
  if (!answer) return std::unexpected(std::move(answer).error());
  // dump(-1, ' ', false, replace) gives compact text without indentation and keeps non-ASCII as
  // UTF-8; ill-formed UTF-8 in stored text becomes U+FFFD instead of throwing.
  return bridge::RawJson{answer->dump(-1, ' ', false, Json::error_handler_t::replace)};
}

// Passed the database path as well, and answered directly: registers::load_workspace already
// yields the arm's result type.
ArmResult load_workspace(db::DatabaseGuard& guard) {
  return registers::load_workspace(guard.connection(), guard.path());
}
ArmResult save_customer(db::DatabaseGuard& guard, CustomerInput&& input) {
  return to_arm_result(registers::save_customer(guard.connection(), std::move(input)));
}
ArmResult save_vehicle(db::DatabaseGuard& guard, VehicleInput&& input) {
  return to_arm_result(registers::save_vehicle(guard.connection(), std::move(input)));
}
ArmResult save_workshop(db::DatabaseGuard& guard, Workshop&& input) {
  return to_arm_result(registers::save_workshop(guard.connection(), std::move(input)));
}
ArmResult set_customer_archived(db::DatabaseGuard& guard, ArchiveInput&& input) {
  // The archive arms pass the input by reference and do not move it, since the archive calls take
  // a const reference.
  return to_arm_result(registers::set_customer_archived(guard.connection(), input));
}
ArmResult set_vehicle_archived(db::DatabaseGuard& guard, ArchiveInput&& input) {
  return to_arm_result(registers::set_vehicle_archived(guard.connection(), input));
}
// list_employees already answers raw JSON text from its kept copy, yet goes through to_arm_result
// like the others.
ArmResult list_employees(db::DatabaseGuard& guard) { return to_arm_result(registers::list_employees(guard.connection())); }
ArmResult save_employee(db::DatabaseGuard& guard, EmployeeInput&& input) {
  return to_arm_result(registers::save_employee(guard.connection(), std::move(input)));
}
ArmResult set_employee_archived(db::DatabaseGuard& guard, ArchiveInput&& input) {
  return to_arm_result(registers::set_employee_archived(guard.connection(), input));
}
ArmResult load_vehicle_catalog(db::DatabaseGuard& guard) {
  return to_arm_result(registers::load_vehicle_catalog(guard.connection()));
}
ArmResult save_catalog_entry(db::DatabaseGuard& guard, CatalogInput&& input) {
  return to_arm_result(registers::save_catalog_entry(guard.connection(), std::move(input)));
}
ArmResult load_specialties(db::DatabaseGuard& guard) {
  return to_arm_result(registers::load_specialties(guard.connection()));
}
ArmResult save_specialties(db::DatabaseGuard& guard, SpecialtiesInput&& input) {
  // The decoded codes are handed on by reference and not moved.
  return to_arm_result(registers::save_specialties(guard.connection(), input));
}

}  // namespace velno::registers::arms
