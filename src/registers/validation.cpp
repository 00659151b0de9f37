// Register validation rules, applied in a fixed order; the first failure is the answer.
#include "registers/validation.hpp"

#include <algorithm>
#include <cctype>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "registers/logo.hpp"
#include "registers/unicode_text.hpp"

namespace velno::registers {

namespace {

// Plain ASCII tests, independent of locale and of whether char is signed.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

Check fail(std::string_view sentence) { return std::unexpected(std::string(sentence)); }

// Beside digits, only "+", "(", ")", "-", space and full stop are allowed: "(11) 98765-4321"
// passes.
bool phone_has_invalid_char(std::string_view phone) {
  return std::ranges::any_of(phone, [](char c) {
    return !is_ascii_digit(c) && std::string_view("+()- .").find(c) == std::string_view::npos;
  });
}

bool is_valid_email(std::string_view email) {
  const auto at = email.find('@');
  if (at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
  if (at == 0) return false;
  const auto domain = email.substr(at + 1);
  // An empty domain (an "@" at the end) has no full stop and returns here, so front() and back()
  // below never see an empty view.
  if (domain.find('.') == std::string_view::npos) return false;
  // No empty piece between full stops: no leading, trailing or doubled full stop.
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) return false;
  // The White_Space test covers the whole address and all of Unicode, not just ASCII blanks.
  return !contains_white_space(email);
}

// Seven bytes: three upper-case letters, a digit, a digit or upper-case letter, then two digits.
bool is_valid_plate(std::string_view plate) {
  return plate.size() == 7 && is_ascii_upper(plate[0]) && is_ascii_upper(plate[1]) &&
         is_ascii_upper(plate[2]) && is_ascii_digit(plate[3]) &&
         (is_ascii_digit(plate[4]) || is_ascii_upper(plate[4])) && is_ascii_digit(plate[5]) &&
         is_ascii_digit(plate[6]);
}

// Drops spaces and hyphens and upper-cases ASCII letters; any other character is kept, so
// is_valid_plate rejects it. For example, "abc-1d23" becomes "ABC1D23".
std::string normalize_plate(std::string_view plate) {
  std::string result;
  for (char c : plate) {
    if (c == ' ' || c == '-') continue;
    result.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return result;
}

}  // namespace

// An absent id passes; a present one is answered by parse_record_id.
Check validate_optional_record_id(const std::optional<std::string>& id) {
  if (id) return parse_record_id(*id);
  return {};
}

Check check_field_length(std::string_view text, std::size_t min, std::size_t max, std::string_view label) {
  // The minimum counts what is left after trimming (blanks alone are not a name); the maximum
  // counts the text as it is stored, as the column's check does (notes, address and colour
  // keep their blanks).
  const auto trimmed = count_scalar_values(trim_unicode_whitespace(text));
  // Lengths count Unicode scalar values, not bytes. A NUL anywhere fails, as " a " does for Nome
  // (1 < 2), giving "Nome: informe entre 2 e 120 caracteres.".
  if (trimmed < min || count_scalar_values(text) > max || text.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string(label) + ": informe entre " + std::to_string(min) + " e " +
                           std::to_string(max) + " caracteres.");
  }
  return {};
}

Check check_text_bounds(std::string_view text, std::size_t min, std::size_t max, std::string_view label) {
  // Both bounds count the untrimmed text, so two blanks meet a minimum of 2 here; the employee
  // fields are trimmed before they arrive.
  const auto length = count_scalar_values(text);
  if (length < min || length > max || text.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string(label) + ": use entre " + std::to_string(min) + " e " + std::to_string(max) +
                           " caracteres.");
  }
  return {};
}

Check validate_contact_fields(std::string_view phone, std::string_view email, std::string_view address) {
  // The lengths are checked first, so a 40-character phone gets the length sentence rather than
  // the format one.
  if (auto ok = check_field_length(phone, 0, 30, "Telefone"); !ok) return ok;
  if (auto ok = check_field_length(email, 0, 160, "E-mail"); !ok) return ok;
  if (auto ok = check_field_length(address, 0, 500, "Endereço"); !ok) return ok;
  if (!phone.empty()) {
    // Between 10 and 13 digits: "11987654321" has 11. An empty phone or e-mail skips its format
    // rule.
    const auto digits = std::ranges::count_if(phone, is_ascii_digit);
    if (digits < 10 || digits > 13 || phone_has_invalid_char(phone)) return fail("Telefone inválido. Inclua o DDD.");
  }
  if (!email.empty() && !is_valid_email(email)) return fail("Informe um e-mail válido.");
  return {};
}

// Only these four ASCII separators go; any other character stays and fails the later digit check.
std::string strip_document_separators(std::string_view document) {
  std::string result;
  for (char c : document) {
    if (c != '.' && c != '/' && c != '-' && c != ' ') result.push_back(c);
  }
  return result;
}

Check validate_party_record(PartyRecord& record) {
  // The normalised values are written back before any rule runs, so they persist even when a rule
  // then fails. A failed lower-case conversion answers before the id is checked; address and notes
  // are not trimmed.
  record.name = std::string(trim_unicode_whitespace(record.name));
  record.document = strip_document_separators(record.document);
  record.email = TRY(to_lower_case(trim_unicode_whitespace(record.email)));
  record.phone = std::string(trim_unicode_whitespace(record.phone));
  if (auto ok = validate_optional_record_id(record.id); !ok) return ok;
  if (auto ok = check_field_length(record.name, 2, 120, "Nome"); !ok) return ok;
  if (auto ok = check_field_length(record.notes, 0, 2000, "Observações"); !ok) return ok;
  // Counted after stripping: "123.456.789-09" leaves 11 digits and passes.
  const bool document_ok = record.document.empty() ||
                           ((record.document.size() == 11 || record.document.size() == 14) &&
                            std::ranges::all_of(record.document, is_ascii_digit));
  if (!document_ok) return fail("Documento deve conter 11 ou 14 dígitos.");
  return validate_contact_fields(record.phone, record.email, record.address);
}

Check validate_vehicle(VehicleInput& vehicle) {
  // The id and owner id are checked before the plate and texts are normalised; colour and notes
  // keep their blanks.
  if (auto ok = validate_optional_record_id(vehicle.id); !ok) return ok;
  if (auto ok = parse_record_id(vehicle.customer_id); !ok) return ok;
  vehicle.plate = normalize_plate(vehicle.plate);
  vehicle.brand = std::string(trim_unicode_whitespace(vehicle.brand));
  vehicle.model = std::string(trim_unicode_whitespace(vehicle.model));
  if (!is_valid_plate(vehicle.plate)) return fail("Placa inválida. Use ABC1234 ou ABC1D23.");
  if (auto ok = check_field_length(vehicle.brand, 1, 60, "Marca"); !ok) return ok;
  if (auto ok = check_field_length(vehicle.model, 1, 80, "Modelo"); !ok) return ok;
  if (auto ok = check_field_length(vehicle.color, 0, 40, "Cor"); !ok) return ok;
  if (auto ok = check_field_length(vehicle.notes, 0, 2000, "Observações"); !ok) return ok;
  // A missing year skips the range check.
  if (vehicle.year && (*vehicle.year < 1900 || *vehicle.year > 2100)) return fail("Ano deve estar entre 1900 e 2100.");
  return {};
}

Check validate_workshop(Workshop& workshop) {
  workshop.name = std::string(trim_unicode_whitespace(workshop.name));
  workshop.phone = std::string(trim_unicode_whitespace(workshop.phone));
  workshop.email = TRY(to_lower_case(trim_unicode_whitespace(workshop.email)));
  if (auto ok = check_field_length(workshop.name, 2, 120, "Nome da oficina"); !ok) return ok;
  if (auto ok = validate_contact_fields(workshop.phone, workshop.email, workshop.address); !ok) return ok;
  // The logo rule runs last and only when a logo is given; its answer is the function's answer.
  if (workshop.logo) return validate_logo(*workshop.logo);
  return {};
}

Check validate_employee(EmployeeInput& employee) {
  if (auto ok = validate_optional_record_id(employee.id); !ok) return ok;
  employee.name = std::string(trim_unicode_whitespace(employee.name));
  employee.role = std::string(trim_unicode_whitespace(employee.role));
  employee.phone = std::string(trim_unicode_whitespace(employee.phone));
  employee.email = TRY(to_lower_case(trim_unicode_whitespace(employee.email)));
  if (auto ok = check_text_bounds(employee.name, 2, 120, "Nome"); !ok) return ok;
  if (auto ok = check_text_bounds(employee.role, 0, 80, "Função"); !ok) return ok;
  if (auto ok = check_text_bounds(employee.notes, 0, 2000, "Observações"); !ok) return ok;
  // The party rules on name, phone and e-mail: for an employee only the contact rules remain.
  PartyRecord party{std::nullopt, employee.name, "", employee.phone, employee.email, "", ""};
  // The temporary record is discarded and only its answer is used; the employee already holds the
  // trimmed and lower-cased values.
  return validate_party_record(party);
}

}  // namespace velno::registers
