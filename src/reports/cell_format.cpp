// Export cell texts and the labels catalogue (see cell_format.hpp).
#include "reports/cell_format.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include <nlohmann/json.hpp>

#include "common/civil_date.hpp"
#include "common/embedded_file.hpp"
#include "common/local_time.hpp"
#include "common/rfc3339.hpp"

namespace velno::embedded {
// Built-in data documents (generated at build time from data/).
std::span<const EmbeddedFile> data_files();
}  // namespace velno::embedded

namespace velno::reports {

namespace {

// "-" for a negative value, the whole part, "," and the remainder in `digits` digits.
std::string scaled(std::int64_t value, std::uint64_t scale, int digits) {
  // A negative value's magnitude is taken as 0 minus its unsigned form, so even INT64_MIN gets a
  // magnitude without signed overflow; scaled(-1234, 100, 2) gives magnitude 1234, whole part 12
  // and remainder 34, so "-12,34", and -5 gives "-0,05".
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char fraction[8];
  // The remainder is below `scale`, so with the scales used here it fits the buffer; it is
  // zero-padded to `digits` digits, so 5 % 100 prints as "05".
  std::snprintf(fraction, sizeof fraction, "%0*llu", digits, static_cast<unsigned long long>(magnitude % scale));
  return (negative ? "-" : "") + std::to_string(magnitude / scale) + "," + fraction;
}

// Falls back to the code itself when the group is absent or not an object, or when the code has no
// string label in it.
std::string label_of(std::string_view group, const std::string& code) {
  const auto& catalog = labels_catalog();
  const auto found = catalog.find(group);
  if (found == catalog.end() || !found->is_object()) return code;
  const auto label = found->find(code);
  return label != found->end() && label->is_string() ? label->get<std::string>() : code;
}

}  // namespace

// A NULL cell is the empty text whatever the format; money and quantity accept only an integer
// cell.
std::expected<std::string, std::string> format_report_cell(const CellValue& value, std::string_view format) {
  if (std::holds_alternative<std::monostate>(value)) return std::string();
  if (format == "money" || format == "quantity") {
    const auto* integer = std::get_if<std::int64_t>(&value);
    if (integer == nullptr) return std::unexpected(kCellNotInteger);
    // Money is in hundredths and quantity in thousandths, so 1500 as a quantity gives "1,500".
    return format == "money" ? scaled(*integer, 100, 2) : scaled(*integer, 1000, 3);
  }
  // For every other format an integer is rendered as decimal text before the checks below.
  const std::string text = std::holds_alternative<std::int64_t>(value) ? std::to_string(std::get<std::int64_t>(value))
                                                                       : std::string(std::get<std::string_view>(value));
  // Empty dates pass through empty; otherwise the text must parse as a full date and is sliced at
  // fixed offsets 8, 5 and 0, so the layout YYYY-MM-DD is assumed.
  if (format == "date") {
    if (text.empty()) return text;
    const auto date = parse_full_date(text);
    if (!date) return std::unexpected(kCellBadDate);
    return text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4);
  }
  if (format == "timestamp") {
    // Unlike dates, an empty text is not passed through here; whatever parse_rfc3339 accepts is
    // re-rendered from its UTC seconds as local time.
    const auto instant = parse_rfc3339(text);
    if (!instant) return std::unexpected(kCellBadTimestamp);
    return format_local_timestamp(instant->utc_seconds);
  }
  if (format == "civil_datetime") {
    std::string spaced = text;
    // Every 'T' in the text becomes a space, not only the date-time separator, and the text is not
    // validated.
    for (auto& c : spaced) {
      if (c == 'T') c = ' ';
    }
    return spaced;
  }
  // Any remaining format, including "text" and "integer", is looked up as a label group, so a
  // format with no group in the catalogue returns the text unchanged.
  return label_of(format, text);
}

std::string_view trim_start_space_and_bom(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - begin, 4));
    std::int32_t width = 0;
    UChar32 c;
    // ICU decodes one code point from a window of at most 4 bytes, the longest UTF-8 sequence; a
    // malformed sequence yields a negative code point and ends the trimming there.
    U8_NEXT(bytes + begin, width, window, c);
    if (c < 0 || !(u_isUWhiteSpace(c) || c == 0xFEFF)) break;
    begin += static_cast<std::size_t>(width);
  }
  return text.substr(begin);
}

std::string quote_csv_cell(std::string_view text, bool guard) {
  std::string field = "\"";
  if (guard) {
    const auto trimmed = trim_start_space_and_bom(text);
    // Formula characters are checked after trimming but control characters on the untrimmed first
    // byte, so " =1" becomes the field "' =1" inside quotes.
    const bool formula = !trimmed.empty() && (trimmed[0] == '=' || trimmed[0] == '+' || trimmed[0] == '-' || trimmed[0] == '@');
    const bool control = !text.empty() && (text[0] == '\t' || text[0] == '\n' || text[0] == '\r');
    if (formula || control) field += '\'';
  }
  for (const char c : text) {
    // Each quote is doubled, so a"b becomes "a""b" inside the outer quotes.
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string_view labels_catalog_text() {
  // Linear search by name; with no such file the empty view is handed to the parser in
  // labels_catalog.
  for (const auto& file : embedded::data_files()) {
    if (file.name == "labels.json") return file.bytes;
  }
  return {};
}

const nlohmann::json& labels_catalog() {
  // A function-local static is initialised once even under concurrent first calls; parsing without
  // exceptions marks bad input as discarded, and a root that is not an object also aborts.
  static const nlohmann::json catalog = [] {
    auto parsed = nlohmann::json::parse(labels_catalog_text(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      std::fputs("Versioned report catalog must be valid JSON\n", stderr);
      std::abort();
    }
    return parsed;
  }();
  return catalog;
}

}  // namespace velno::reports
