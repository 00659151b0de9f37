// The workshop's ten years: civil dates and instants in its time zone (São Paulo, with the
// daylight-saving summers it still had until 2019), written in the stored forms.
#pragma once

#include <cstdint>
#include <string>

namespace velno::workshop {

// Days since 1970-01-01 of a civil date, and back.
std::int64_t days_from_civil(int year, unsigned month, unsigned day);

// A local moment of the workshop: a civil day and minutes after local midnight.
struct LocalMoment {
  std::int64_t day;      // days since 1970-01-01 (local civil date)
  std::int64_t minute;   // 0 … 1439
  int millisecond = 0;   // within the minute: 0 … 59999
};

// The first and the last day of the generated history, and the "today" that follows it.
inline const std::int64_t kFirstDay = days_from_civil(2016, 3, 1);
inline const std::int64_t kToday = days_from_civil(2026, 3, 2);
inline const std::int64_t kHistoryDays = kToday - kFirstDay;

// Offset of local time from UTC on that local day, in minutes (-180, or -120 in a summer).
int utc_offset_minutes(std::int64_t local_day);

// "2026-03-04"
std::string civil_date(std::int64_t day);
// UTC with milliseconds and "Z", as the defaults write now: "2026-03-04T12:05:09.123Z".
std::string stored_instant(const LocalMoment& moment);
// UTC to the second with "Z", the agenda's instants: "2026-03-04T12:05:09Z".
std::string utc_second(const LocalMoment& moment);
// Local time with its offset: "2026-03-04T09:05:00-03:00".
std::string local_with_offset(const LocalMoment& moment);

// The moment `minutes` later (crossing midnight when needed).
LocalMoment later(LocalMoment moment, std::int64_t minutes);

}  // namespace velno::workshop
