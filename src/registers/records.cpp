// The register input records as the bridge reads them.
#include "registers/records.hpp"

namespace velno::registers {

const bridge::RecordSpec<PartyRecord>& PartyRecord::spec() {
  static const bridge::RecordSpec<PartyRecord> spec{"CustomerInput", bridge::UnknownKeys::refuse, {
      bridge::field("id", &PartyRecord::id),
      bridge::field("name", &PartyRecord::name),
      bridge::field("document", &PartyRecord::document),
      bridge::field("phone", &PartyRecord::phone),
      bridge::field("email", &PartyRecord::email),
      bridge::field("address", &PartyRecord::address),
      bridge::field("notes", &PartyRecord::notes),
  }};
  return spec;
}

const bridge::RecordSpec<VehicleInput>& VehicleInput::spec() {
  static const bridge::RecordSpec<VehicleInput> spec{"VehicleInput", bridge::UnknownKeys::refuse, {
      bridge::field("id", &VehicleInput::id),
      bridge::field("customer_id", &VehicleInput::customer_id),
      bridge::field("plate", &VehicleInput::plate),
      bridge::field("brand", &VehicleInput::brand),
      bridge::field("model", &VehicleInput::model),
      bridge::field("year", &VehicleInput::year),
      bridge::field("color", &VehicleInput::color),
      bridge::field("notes", &VehicleInput::notes),
  }};
  return spec;
}

const bridge::RecordSpec<Workshop>& Workshop::spec() {
  static const bridge::RecordSpec<Workshop> spec{"Workshop", bridge::UnknownKeys::refuse, {
      bridge::field("name", &Workshop::name),
      bridge::field("phone", &Workshop::phone),
      bridge::field("email", &Workshop::email),
      bridge::field("address", &Workshop::address),
      bridge::field("logo", &Workshop::logo),
  }};
  return spec;
}

const bridge::RecordSpec<ArchiveInput>& ArchiveInput::spec() {
  static const bridge::RecordSpec<ArchiveInput> spec{"ArchiveInput", bridge::UnknownKeys::refuse, {
      bridge::field("id", &ArchiveInput::id),
      bridge::field("archived", &ArchiveInput::archived),
  }};
  return spec;
}

const bridge::RecordSpec<EmployeeInput>& EmployeeInput::spec() {
  static const bridge::RecordSpec<EmployeeInput> spec{"EmployeeInput", bridge::UnknownKeys::refuse, {
      bridge::field("id", &EmployeeInput::id),
      bridge::field("name", &EmployeeInput::name),
      bridge::field("role", &EmployeeInput::role),
      bridge::field("phone", &EmployeeInput::phone),
      bridge::field("email", &EmployeeInput::email),
      bridge::field("notes", &EmployeeInput::notes),
  }};
  return spec;
}

const bridge::RecordSpec<CatalogInput>& CatalogInput::spec() {
  static const bridge::RecordSpec<CatalogInput> spec{"CatalogInput", bridge::UnknownKeys::refuse, {
      bridge::field("kind", &CatalogInput::kind),
      bridge::field("name", &CatalogInput::name),
      bridge::field("brand", &CatalogInput::brand),
  }};
  return spec;
}

const bridge::RecordSpec<SpecialtiesInput>& SpecialtiesInput::spec() {
  static const bridge::RecordSpec<SpecialtiesInput> spec{"SpecialtiesInput", bridge::UnknownKeys::refuse, {
      bridge::field("codes", &SpecialtiesInput::codes),
  }};
  return spec;
}

}  // namespace velno::registers
