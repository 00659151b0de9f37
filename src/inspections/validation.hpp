// Inspection input validation: the checks every save passes before it touches the database,
// in their fixed order, each answering its own sentence. Nothing here reads the database or
// changes the record.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "inspections/records.hpp"

namespace velno::inspections {

using Check = std::expected<void, std::string>;

inline constexpr auto kInvalidChoice = "Selecione uma opção válida.";
inline constexpr auto kInvalidDateTime = "Data/hora inválida.";

// Success when `text` equals one of `allowed` exactly (same bytes); else "Selecione uma opção
// válida.". An empty list refuses every text.
Check check_choice(std::string_view text, std::span<const std::string_view> allowed);

// "Texto inválido: limite de <limit> caracteres." when `text` holds more than `limit` Unicode
// scalar values or a NUL character anywhere (one sentence for both causes).
Check check_text_limit(std::string_view text, std::size_t limit);

// The year, month, day, hour and minute of an inspected_at text.
struct DateTimeFields {
  std::uint32_t year, month, day, hour, minute;
};

// Reads the five fields in order; each must be ASCII digits only (no sign, no blank) and fit
// in 32 bits, else "Data/hora inválida." for the first that does not.
std::expected<DateTimeFields, std::string> parse_datetime_fields(std::string_view year, std::string_view month,
                                                                 std::string_view day, std::string_view hour,
                                                                 std::string_view minute);

// The whole record, first refusal wins: identifiers, inspected_at (exactly "YYYY-MM-DDTHH:MM",
// a real local minute of the years 2000 to 2100), text limits, mileage, fuel, the checklist
// against its template's keys (or the default keys), the counts (50 damages, 30 photos), then
// each checklist item, damage and photo in list order.
Check validate_inspection_input(const InspectionInput& input);

}  // namespace velno::inspections
