// Civil dates: the ten-character year-month-day texts of due dates, entry dates and periods.
#include "common/civil_date.hpp"

#include <cstdio>

namespace velno {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of the decimal digits text[from, from + count); the caller has checked them.
unsigned digits_value(std::string_view text, std::size_t from, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
  return value;
}

}  // namespace

std::optional<CivilDate> parse_full_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && !is_digit(text[i])) return std::nullopt;
  const CivilDate date{std::chrono::year{static_cast<int>(digits_value(text, 0, 4))},
                       std::chrono::month{digits_value(text, 5, 2)}, std::chrono::day{digits_value(text, 8, 2)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<CivilDate> parse_civil_date(std::string_view text) {
  const auto date = parse_full_date(text);
  if (!date || date->year() < std::chrono::year{1900} || date->year() > std::chrono::year{2100}) return std::nullopt;
  return date;
}

std::string format_civil_date(CivilDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace velno
