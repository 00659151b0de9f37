// Export cell texts: a value rendered by its column's format (money and quantities with a
// decimal comma, dates and instants in Brazilian order and local time, codes as their labels),
// the CSV field with its formula guard, and the labels catalogue shared with the page.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace velno::reports {

inline constexpr auto kCellNotInteger = "Valor não inteiro no relatório.";
inline constexpr auto kCellBadDate = "Data civil inválida no relatório.";
inline constexpr auto kCellBadTimestamp = "Timestamp inválido no relatório.";

// A cell as read from the database: NULL, an integer or a text.
using CellValue = std::variant<std::monostate, std::int64_t, std::string_view>;

// The cell's text for `format`, or one of the three sentences above.
std::expected<std::string, std::string> format_report_cell(const CellValue& value, std::string_view format);

// The quoted CSV field of `text`: with `guard` on, an apostrophe after the opening quote when
// the text (past leading white space and U+FEFF) begins with "=", "+", "-" or "@", or when its
// very first character is a tab, a line feed or a carriage return; inner quotes doubled.
std::string quote_csv_cell(std::string_view text, bool guard);

// `text` without its leading Unicode white space and U+FEFF characters.
std::string_view trim_start_space_and_bom(std::string_view text);

// The labels catalogue (data/labels.json, embedded), parsed once on first use by any thread;
// an embedded text that does not parse stops the process.
const nlohmann::json& labels_catalog();

// The embedded text of the labels catalogue, byte for byte.
std::string_view labels_catalog_text();

}  // namespace velno::reports
