// RFC 3339 date-times with an explicit offset: the instants people enter and those stored as text.
#include "common/rfc3339.hpp"

#include "common/civil_date.hpp"

namespace velno {
namespace {

bool is_timestamp_digit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at text[at] and text[at + 1] up to `maximum`; the caller checked the size.
std::optional<int> two_digits(std::string_view text, std::size_t at, int maximum) {
  if (!is_timestamp_digit(text[at]) || !is_timestamp_digit(text[at + 1])) return std::nullopt;
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  if (value > maximum) return std::nullopt;
  return value;
}

std::optional<OffsetDateTime> read_date_time(std::string_view text, bool lenient) {
  using namespace std::chrono;
  // "YYYY-MM-DDTHH:MM:SS" and at least "Z".
  if (text.size() < 20) return std::nullopt;
  const auto date = parse_full_date(text.substr(0, 10));
  const char separator = text[10];
  if (!date || !(separator == 'T' || (lenient && (separator == 't' || separator == ' ')))) return std::nullopt;
  const auto hour = two_digits(text, 11, 23);
  const auto minute = two_digits(text, 14, 59);
  // The second may reach 60 for a leap second; hour, minute and second are checked before their
  // separators are.
  const auto second = two_digits(text, 17, 60);
  if (!hour || text[13] != ':' || !minute || text[16] != ':' || !second) return std::nullopt;

  OffsetDateTime result;
  std::size_t at = 19;
  if (text[at] == '.') {
    const std::size_t first = ++at;
    // Digit weights start at 100,000,000: ".5" adds 500,000,000 ns, while ".000" leaves nanosecond
    // 0 and has_fraction false.
    std::uint32_t scale = 100'000'000;
    for (; at < text.size() && is_timestamp_digit(text[at]); ++at) {
      result.has_fraction = result.has_fraction || text[at] != '0';
      result.nanosecond += static_cast<std::uint32_t>(text[at] - '0') * scale;
      scale /= 10;  // digits past the ninth add nothing but may still make a fraction
    }
    // A dot with no digit after it is refused.
    if (at == first) return std::nullopt;
  }
  if (at < text.size() && (text[at] == 'Z' || (lenient && text[at] == 'z'))) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-') && text.size() - at >= 6) {
    const auto offset_hours = two_digits(text, at + 1, 23);
    const auto offset_minutes = two_digits(text, at + 4, 59);
    if (!offset_hours || text[at + 3] != ':' || !offset_minutes) return std::nullopt;
    result.offset = hours{*offset_hours} + minutes{*offset_minutes};
    if (text[at] == '-') result.offset = -result.offset;
    at += 6;
  } else {
    return std::nullopt;
  }
  // Trailing characters after the zone refuse the text.
  if (at != text.size()) return std::nullopt;

  const bool leap_second = *second == 60;
  // Second 60 is placed at :59 here, and the extra second is added to nanosecond below.
  const auto wall = sys_days{*date} + hours{*hour} + minutes{*minute} + seconds{leap_second ? 59 : *second};
  // Subtracting the offset gives UTC: 10:00:00-03:00 becomes 13:00:00.
  result.utc_seconds = wall - result.offset;
  if (leap_second) {
    result.nanosecond += 1'000'000'000;
    result.has_fraction = true;
  }
  return result;
}

}  // namespace

std::strong_ordering compare_instants(const OffsetDateTime& left, const OffsetDateTime& right) {
  // Seconds decide first and nanoseconds break ties, so 10:00:00-03:00 and 13:00:00Z compare
  // equal.
  if (const auto order = left.utc_seconds <=> right.utc_seconds; order != 0) return order;
  return left.nanosecond <=> right.nanosecond;
}

std::optional<OffsetDateTime> parse_rfc3339(std::string_view text) { return read_date_time(text, false); }

// Lenient reading only widens the separator and the zone letter; every other check stays the same.
std::optional<OffsetDateTime> parse_rfc3339_lenient(std::string_view text) { return read_date_time(text, true); }

}  // namespace velno
