// Civil dates: the ten-character year-month-day texts of due dates, entry dates and periods.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velno {

using CivilDate = std::chrono::year_month_day;

// RFC 3339's full-date: exactly ten ASCII characters "YYYY-MM-DD" naming a real day of the
// proleptic Gregorian calendar, any year from 0000 to 9999.
std::optional<CivilDate> parse_full_date(std::string_view text);

// The one check of civil dates: a full-date whose year lies from 1900 to 2100. Answers no
// sentence: each caller words its own refusal.
std::optional<CivilDate> parse_civil_date(std::string_view text);

// "YYYY-MM-DD" with four-digit year and two-digit month and day.
std::string format_civil_date(CivilDate date);

}  // namespace velno
