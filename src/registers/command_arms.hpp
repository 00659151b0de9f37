// The register commands as the bridge's arms call them: under the held database lock, with the
// decoded input record, answering JSON text written in declaration order or one sentence.
#pragma once

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "db/lock.hpp"
#include "registers/answer.hpp"
#include "registers/records.hpp"

namespace velno::registers::arms {

using ArmResult = std::expected<bridge::RawJson, std::string>;

// The body's value as compact JSON text (keys kept in the order written), or its sentence.
ArmResult to_arm_result(Answer&& answer);

ArmResult load_workspace(db::DatabaseGuard& guard);
ArmResult save_customer(db::DatabaseGuard& guard, CustomerInput&& input);
ArmResult save_vehicle(db::DatabaseGuard& guard, VehicleInput&& input);
ArmResult save_workshop(db::DatabaseGuard& guard, Workshop&& input);
ArmResult set_customer_archived(db::DatabaseGuard& guard, ArchiveInput&& input);
ArmResult set_vehicle_archived(db::DatabaseGuard& guard, ArchiveInput&& input);
ArmResult list_employees(db::DatabaseGuard& guard);
ArmResult save_employee(db::DatabaseGuard& guard, EmployeeInput&& input);
ArmResult set_employee_archived(db::DatabaseGuard& guard, ArchiveInput&& input);
ArmResult load_vehicle_catalog(db::DatabaseGuard& guard);
ArmResult save_catalog_entry(db::DatabaseGuard& guard, CatalogInput&& input);
ArmResult load_specialties(db::DatabaseGuard& guard);
ArmResult save_specialties(db::DatabaseGuard& guard, SpecialtiesInput&& input);

}  // namespace velno::registers::arms
