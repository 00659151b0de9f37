// RFC 3339 date-times with an explicit offset: the instants people enter and those stored as text.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velno {

struct OffsetDateTime {
  std::chrono::sys_seconds utc_seconds;  // the instant's whole seconds, in UTC
  // Past `utc_seconds`: the fraction's first nine digits. Second 60 (a leap second) reads as
  // second 59 plus 1,000,000,000 or more, so it orders after :59 and before the next minute.
  std::uint32_t nanosecond = 0;
  bool has_fraction = false;       // a fraction digit other than 0, or second 60
  std::chrono::minutes offset{0};  // as written; "Z" and "-00:00" are zero
};

// Orders two date-times as instants, to the nanosecond; their offsets play no part.
std::strong_ordering compare_instants(const OffsetDateTime& left, const OffsetDateTime& right);

// The form stated for instants people enter: "YYYY-MM-DD", "T", "HH:MM:SS", an optional "."
// and one or more digits, then "Z" or a sign with "HH:MM" (hours up to 23), nothing after.
// Upper-case "T" and "Z" only: SQLite's date functions do not read a lower-case "t", so a text
// with one must be refused here rather than by a stored row's guard.
std::optional<OffsetDateTime> parse_rfc3339(std::string_view text);

// As `parse_rfc3339`, also taking what RFC 3339 allows besides: "t" or a blank between date
// and time, and "z". For reading windows and stored texts, never for what is stored as received.
std::optional<OffsetDateTime> parse_rfc3339_lenient(std::string_view text);

}  // namespace velno
