// The written forms of UTC instants: stored instants, appointment times and generated-at stamps.
#include "common/clock.hpp"

#include <cstdio>

namespace velno {
namespace {

// "YYYY-MM-DDTHH:MM:SS" of `instant`.
std::string whole_seconds(std::chrono::sys_seconds instant) {
  using namespace std::chrono;
  // floor rounds toward earlier days, so an instant before 1970 still leaves a time of day from 0
  // to 23:59:59.
  const auto day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  char text[64];
  // The 64-byte buffer leaves room even for years wider than four digits.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long long>(time.seconds().count()));
  return text;
}

// "YYYY-MM-DDTHH:MM:SS" of the whole second that holds `instant`, and the nanoseconds past it.
std::string whole_seconds(SystemTime instant, long long& nanoseconds) {
  // Flooring, not truncation, keeps the remainder from 0 to 999,999,999 nanoseconds, including for
  // instants before 1970.
  const auto second = std::chrono::floor<std::chrono::seconds>(instant);
  nanoseconds = (instant - second).count();
  return whole_seconds(second);
}

SystemTime now() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

}  // namespace

std::string format_stored_instant(SystemTime instant) {
  long long nanoseconds = 0;
  std::string text = whole_seconds(instant, nanoseconds);
  char fraction[32];
  // Division drops the sub-millisecond part: 123,456,789 ns gives ".123Z", and 999,999 ns gives
  // ".000Z".
  std::snprintf(fraction, sizeof fraction, ".%03lldZ", nanoseconds / 1'000'000);
  return text + fraction;
}

std::string stored_instant_now() { return format_stored_instant(now()); }

// Whole-second instants carry no fraction here, only the "Z".
std::string format_utc_seconds(std::chrono::sys_seconds instant) { return whole_seconds(instant) + "Z"; }

std::string format_generated_at(SystemTime instant) {
  long long nanoseconds = 0;
  std::string text = whole_seconds(instant, nanoseconds);
  char fraction[32] = "";
  // Chooses the widest unit that divides the remainder: 120,000,000 ns gives ".120", 120,500,000
  // gives ".120500", 1 gives ".000000001", and zero writes no fraction.
  if (nanoseconds % 1'000'000 == 0 && nanoseconds != 0) {
    std::snprintf(fraction, sizeof fraction, ".%03lld", nanoseconds / 1'000'000);
  } else if (nanoseconds % 1'000 == 0 && nanoseconds != 0) {
    std::snprintf(fraction, sizeof fraction, ".%06lld", nanoseconds / 1'000);
  } else if (nanoseconds != 0) {
    std::snprintf(fraction, sizeof fraction, ".%09lld", nanoseconds);
  }
  // An empty fraction buffer puts the offset directly after the seconds.
  return text + fraction + "+00:00";
}

std::string generated_at_now() { return format_generated_at(now()); }

}  // namespace velno
