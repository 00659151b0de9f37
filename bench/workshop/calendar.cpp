// The workshop's calendar (see calendar.hpp).
#include "workshop/calendar.hpp"

#include <cstdio>

namespace velno::workshop {
namespace {

// Broken-down date as civil_from_days returns it: month 1 to 12, day 1 to 31.
struct Civil {
  int year;
  unsigned month, day;
};

// Howard Hinnant's civil-from-days.
Civil civil_from_days(std::int64_t z) {
  // Shifts the count so that day 0 is 0000-03-01, which puts each leap day at the end of a shifted
  // year; 1970-01-01 becomes 719468.
  z += 719468;
  // Splits the count into 400-year eras of 146097 days each. The subtraction makes negative counts
  // round down instead of toward zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Gives the year of the era, 0 to 399, after taking out the leap days of each 4, 100 and 400
  // years.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Months count from March (mp 0), so mp 10 and 11 are January and February, which belong to the
  // next civil year, as the return adds.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), m, d};
}

// The summers with daylight saving time, as local dates [from, until).
struct Summer {
  std::int64_t from, until;
};
// Half-open spans of local days, which utc_offset_minutes scans in order.
const Summer kSummers[] = {
    {days_from_civil(2015, 10, 18), days_from_civil(2016, 2, 21)},
    {days_from_civil(2016, 10, 16), days_from_civil(2017, 2, 19)},
    {days_from_civil(2017, 10, 15), days_from_civil(2018, 2, 18)},
    {days_from_civil(2018, 11, 4), days_from_civil(2019, 2, 17)},
};

// The UTC day and minute of a local moment.
LocalMoment to_utc(const LocalMoment& moment) {
  // Subtracting the negative offset adds hours: local 09:05 outside a summer gives 545 + 180 =
  // 725, which is 12:05 UTC on the same day, while 22:30 gives 1530, which is day+1 at minute 90.
  const std::int64_t minutes = moment.day * 1440 + moment.minute - utc_offset_minutes(moment.day);
  return {minutes / 1440, minutes % 1440, moment.millisecond};
}

}  // namespace

std::int64_t days_from_civil(int year, unsigned month, unsigned day) {
  // January and February count as months of the previous year, mirroring civil_from_days:
  // 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4·146097 + 135080 − 719468 =
  // 0.
  const std::int64_t y = year - (month <= 2);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int utc_offset_minutes(std::int64_t local_day) {
  for (const auto& summer : kSummers) {
    // Any day in a listed summer gets −120; every other day, including those before 2015 and after
    // 2019, gets −180.
    if (local_day >= summer.from && local_day < summer.until) return -120;
  }
  return -180;
}

std::string civil_date(std::int64_t day) {
  const auto c = civil_from_days(day);
  // 16 bytes hold "YYYY-MM-DD" and its terminator for four-digit years.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", c.year, c.month, c.day);
  return text;
}

std::string stored_instant(const LocalMoment& moment) {
  const auto utc = to_utc(moment);
  const auto c = civil_from_days(utc.day);
  char text[32];
  // The seconds come from millisecond: 9123 gives second 09 and millisecond 123.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day,
                static_cast<int>(utc.minute / 60), static_cast<int>(utc.minute % 60), moment.millisecond / 1000 % 60,
                moment.millisecond % 1000);
  return text;
}

// The first 19 characters are "YYYY-MM-DDTHH:MM:SS", so ".mmmZ" is dropped before a bare "Z" is
// appended.
std::string utc_second(const LocalMoment& moment) { return stored_instant(moment).substr(0, 19) + "Z"; }

std::string local_with_offset(const LocalMoment& moment) {
  const auto c = civil_from_days(moment.day);
  const int offset = utc_offset_minutes(moment.day);
  char text[40];
  // Writes local wall time with second 00 and the negated offset: −180 prints "-03:00" and −120
  // prints "-02:00".
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:00-%02d:%02d", c.year, c.month, c.day,
                static_cast<int>(moment.minute / 60), static_cast<int>(moment.minute % 60), -offset / 60,
                -offset % 60);
  return text;
}

LocalMoment later(LocalMoment moment, std::int64_t minutes) {
  const std::int64_t total = moment.minute + minutes;
  // Carries whole days: minute 1430 plus 20 gives 1450, which becomes day+1 at minute 10.
  moment.day += total / 1440;
  moment.minute = total % 1440;
  return moment;
}

}  // namespace velno::workshop
