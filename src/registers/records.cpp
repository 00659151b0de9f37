// The register input records as the shared record reader reads them.
#include "registers/records.hpp"

namespace velno::registers {

// Each spec is a function-local static, built once on first use; the language makes that first
// initialisation safe across threads. The returned reference stays valid for the program's life.
const json::RecordSpec<PartyRecord>& PartyRecord::spec() {
  // Named "CustomerInput" because that alias is what save_customer decodes. Undeclared keys are
  // refused, and the field list follows the struct's declaration order.
  static const json::RecordSpec<PartyRecord> spec{"CustomerInput", json::UnknownKeys::refuse, {
      json::field("id", &PartyRecord::id),
      json::field("name", &PartyRecord::name),
      json::field("document", &PartyRecord::document),
      json::field("phone", &PartyRecord::phone),
      json::field("email", &PartyRecord::email),
      json::field("address", &PartyRecord::address),
      json::field("notes", &PartyRecord::notes),
  }};
  return spec;
}

// year is an optional 32-bit integer here; its range and the other vehicle rules are left to
// validation.
const json::RecordSpec<VehicleInput>& VehicleInput::spec() {
  static const json::RecordSpec<VehicleInput> spec{"VehicleInput", json::UnknownKeys::refuse, {
      json::field("id", &VehicleInput::id),
      json::field("customer_id", &VehicleInput::customer_id),
      json::field("plate", &VehicleInput::plate),
      json::field("brand", &VehicleInput::brand),
      json::field("model", &VehicleInput::model),
      json::field("year", &VehicleInput::year),
      json::field("color", &VehicleInput::color),
      json::field("notes", &VehicleInput::notes),
  }};
  return spec;
}

// The same spec decodes save_workshop input, and logo is optional. The logo's size and format
// checks belong to validate_logo, not to decoding.
const json::RecordSpec<Workshop>& Workshop::spec() {
  static const json::RecordSpec<Workshop> spec{"Workshop", json::UnknownKeys::refuse, {
      json::field("name", &Workshop::name),
      json::field("phone", &Workshop::phone),
      json::field("email", &Workshop::email),
      json::field("address", &Workshop::address),
      json::field("logo", &Workshop::logo),
  }};
  return spec;
}

// Only id and archived are accepted. Whether id is a valid record id is decided by set_archived,
// which refuses it with its own sentence.
const json::RecordSpec<ArchiveInput>& ArchiveInput::spec() {
  static const json::RecordSpec<ArchiveInput> spec{"ArchiveInput", json::UnknownKeys::refuse, {
      json::field("id", &ArchiveInput::id),
      json::field("archived", &ArchiveInput::archived),
  }};
  return spec;
}

// Mirrors PartyRecord without document or address; any such key in the input is refused as
// undeclared.
const json::RecordSpec<EmployeeInput>& EmployeeInput::spec() {
  static const json::RecordSpec<EmployeeInput> spec{"EmployeeInput", json::UnknownKeys::refuse, {
      json::field("id", &EmployeeInput::id),
      json::field("name", &EmployeeInput::name),
      json::field("role", &EmployeeInput::role),
      json::field("phone", &EmployeeInput::phone),
      json::field("email", &EmployeeInput::email),
      json::field("notes", &EmployeeInput::notes),
  }};
  return spec;
}

// kind is free text here; save_catalog_entry refuses anything other than brand, model or color,
// and brand is read only for models.
const json::RecordSpec<CatalogInput>& CatalogInput::spec() {
  static const json::RecordSpec<CatalogInput> spec{"CatalogInput", json::UnknownKeys::refuse, {
      json::field("kind", &CatalogInput::kind),
      json::field("name", &CatalogInput::name),
      json::field("brand", &CatalogInput::brand),
  }};
  return spec;
}

// A single list of codes; duplicates or unknown codes are not checked at this stage.
const json::RecordSpec<SpecialtiesInput>& SpecialtiesInput::spec() {
  static const json::RecordSpec<SpecialtiesInput> spec{"SpecialtiesInput", json::UnknownKeys::refuse, {
      json::field("codes", &SpecialtiesInput::codes),
  }};
  return spec;
}

}  // namespace velno::registers
