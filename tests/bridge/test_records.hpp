// Input records shaped like the areas' (registers, inspections, envelopes), declared through the
// shared record reader so its rules can be driven through the dispatcher before the areas exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/record_id.hpp"
#include "json/record_reader.hpp"

namespace velno::test {

using json::field;
using json::RecordSpec;
using json::UnknownKeys;

// Declares test input records, each with a static spec() that gives the record a name, sets an
// UnknownKeys policy and binds JSON keys to members through field(). The spec is a function-local
// static, built on the first call and then returned by reference for the record reader to use.
// Customer, vehicle, archive, specialties, finance and inventory-read records use
// UnknownKeys::refuse, while the others use ignore. Some fields carry or_default(): the optional
// strings of Damage, the nested template of InspectionInput and every field of InventoryRead.
// InspectionInput nests TemplateRef and a list of Damage, so each level keeps its own policy.
struct CustomerInput {
  std::optional<std::string> id;
  std::string name, document, phone, email, address, notes;
  // C++ initializes a function-local static once, even with concurrent first calls, and the
  // returned reference then stays valid.
  static const RecordSpec<CustomerInput>& spec() {
    static const RecordSpec<CustomerInput> spec{
        "CustomerInput", UnknownKeys::refuse,
        {field("id", &CustomerInput::id), field("name", &CustomerInput::name),
         field("document", &CustomerInput::document), field("phone", &CustomerInput::phone),
         field("email", &CustomerInput::email), field("address", &CustomerInput::address),
         field("notes", &CustomerInput::notes)}};
    return spec;
  }
};

struct VehicleInput {
  std::optional<std::string> id;
  std::string customer_id, plate, brand, model;
  // A 32-bit integer held in an optional, unlike the 64-bit counts elsewhere.
  std::optional<std::int32_t> year;
  std::string color, notes;
  static const RecordSpec<VehicleInput>& spec() {
    static const RecordSpec<VehicleInput> spec{
        "VehicleInput", UnknownKeys::refuse,
        {field("id", &VehicleInput::id), field("customer_id", &VehicleInput::customer_id),
         field("plate", &VehicleInput::plate), field("brand", &VehicleInput::brand),
         field("model", &VehicleInput::model), field("year", &VehicleInput::year),
         field("color", &VehicleInput::color), field("notes", &VehicleInput::notes)}};
    return spec;
  }
};

struct ArchiveInput {
  std::string id;
  // Member initializer false stays in place until the reader assigns a value.
  bool archived = false;
  static const RecordSpec<ArchiveInput>& spec() {
    static const RecordSpec<ArchiveInput> spec{
        "ArchiveInput", UnknownKeys::refuse, {field("id", &ArchiveInput::id), field("archived", &ArchiveInput::archived)}};
    return spec;
  }
};

struct SpecialtiesInput {
  std::vector<std::string> codes;
  static const RecordSpec<SpecialtiesInput>& spec() {
    static const RecordSpec<SpecialtiesInput> spec{
        "SpecialtiesInput", UnknownKeys::refuse, {field("codes", &SpecialtiesInput::codes)}};
    return spec;
  }
};

struct TemplateRef {
  std::string code;
  // TemplateRef ignores unknown keys on its own, whatever its parent record's policy is.
  std::int64_t version = 0;
  static const RecordSpec<TemplateRef>& spec() {
    static const RecordSpec<TemplateRef> spec{
        "TemplateRef", UnknownKeys::ignore, {field("code", &TemplateRef::code), field("version", &TemplateRef::version)}};
    return spec;
  }
};

struct Damage {
  std::optional<std::string> body_panel_code, severity;
  std::string id, region, kind, description, notes;
  static const RecordSpec<Damage>& spec() {
    static const RecordSpec<Damage> spec{
        "Damage", UnknownKeys::ignore,
        {field("body_panel_code", &Damage::body_panel_code).or_default(), field("severity", &Damage::severity).or_default(),
         field("id", &Damage::id), field("region", &Damage::region), field("kind", &Damage::kind),
         field("description", &Damage::description), field("notes", &Damage::notes)}};
    return spec;
  }
};

// A cut-down inspection: a nested optional record, a defaulted field, a 64-bit integer and a
// list of records.
struct InspectionInput {
  // A nested record inside an optional, bound with or_default().
  std::optional<TemplateRef> checklist_template;
  std::optional<std::string> id;
  // An optional 64-bit integer bound without or_default(), unlike checklist_template.
  std::optional<std::int64_t> mileage;
  std::string vehicle_id;
  // A list whose elements are Damage records, each with its own spec.
  std::vector<Damage> damages;
  static const RecordSpec<InspectionInput>& spec() {
    static const RecordSpec<InspectionInput> spec{
        "InspectionInput", UnknownKeys::ignore,
        {field("checklist_template", &InspectionInput::checklist_template).or_default(),
         field("id", &InspectionInput::id), field("mileage", &InspectionInput::mileage),
         field("vehicle_id", &InspectionInput::vehicle_id), field("damages", &InspectionInput::damages)}};
    return spec;
  }
};

struct AddPhoto {
  std::string inspection_id;
  std::int64_t expected_version = 0;
  // Bytes arrive as a JSON array of integers, as in the [37,80] inputs the commands receive.
  std::vector<std::uint8_t> bytes;
  static const RecordSpec<AddPhoto>& spec() {
    static const RecordSpec<AddPhoto> spec{"AddPhoto", UnknownKeys::ignore,
                                           {field("inspection_id", &AddPhoto::inspection_id),
                                            field("expected_version", &AddPhoto::expected_version),
                                            field("bytes", &AddPhoto::bytes)}};
    return spec;
  }
};

struct PdfExport {
  std::string id;
  std::vector<std::uint8_t> bytes;
  static const RecordSpec<PdfExport>& spec() {
    static const RecordSpec<PdfExport> spec{
        "PdfExport", UnknownKeys::ignore, {field("id", &PdfExport::id), field("bytes", &PdfExport::bytes)}};
    return spec;
  }
};

struct FinanceCommand {
  std::string request_id, employee_id, action;
  std::optional<std::string> entity_id;
  std::optional<std::int64_t> expected_version;
  // A plain nlohmann::json member, so the record leaves the payload's shape to whatever reads it.
  nlohmann::json payload;
  static const RecordSpec<FinanceCommand>& spec() {
    static const RecordSpec<FinanceCommand> spec{
        "FinanceCommand", UnknownKeys::refuse,
        {field("request_id", &FinanceCommand::request_id), field("employee_id", &FinanceCommand::employee_id),
         field("action", &FinanceCommand::action), field("entity_id", &FinanceCommand::entity_id),
         field("expected_version", &FinanceCommand::expected_version), field("payload", &FinanceCommand::payload)}};
    return spec;
  }
};

struct InventoryRead {
  std::string query;
  // Member initializers give 0 for both offset and limit.
  std::int64_t offset = 0;
  std::int64_t limit = 0;
  static const RecordSpec<InventoryRead>& spec() {
    static const RecordSpec<InventoryRead> spec{"InventoryRead", UnknownKeys::refuse,
                                                {field("query", &InventoryRead::query).or_default(),
                                                 field("offset", &InventoryRead::offset).or_default(),
                                                 field("limit", &InventoryRead::limit).or_default()}};
    return spec;
  }
};

}  // namespace velno::test
