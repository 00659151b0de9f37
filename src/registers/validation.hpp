// Register validation: normalises customer, vehicle, employee-contact and workshop records in
// place and answers the first failing rule's sentence. Never touches the database.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "registers/records.hpp"

namespace velno::registers {

using Check = std::expected<void, std::string>;


// Success when the id is absent or a UUID text in one of the four standard forms.
Check validate_optional_record_id(const std::optional<std::string>& id);

// "<label>: informe entre <min> e <max> caracteres." unless the trimmed text holds at least min
// characters, the text as stored at most max, and no NUL character.
Check check_field_length(std::string_view text, std::size_t min, std::size_t max, std::string_view label);

// "<label>: use entre <min> e <max> caracteres." unless the text, counted exactly as passed,
// holds between min and max characters and no NUL character (employees, catalogue names).
Check check_text_bounds(std::string_view text, std::size_t min, std::size_t max, std::string_view label);

// Phone, e-mail (both already trimmed, the e-mail lower-cased) and address rules.
Check validate_contact_fields(std::string_view phone, std::string_view email, std::string_view address);

// Removes full stops, slashes, hyphens and spaces from a tax document number.
std::string strip_document_separators(std::string_view document);

Check validate_party_record(PartyRecord& record);
Check validate_vehicle(VehicleInput& vehicle);
Check validate_workshop(Workshop& workshop);
// Trims name, role and phone, trims and lower-cases the e-mail, then checks the id, the name
// (2..120), role (0..80) and notes (0..2000) bounds and the contact rules.
Check validate_employee(EmployeeInput& employee);

}  // namespace velno::registers
