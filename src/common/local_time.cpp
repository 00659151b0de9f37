// Local time of the computer's zone: offsets, today, wall-clock times as instants, day starts.
#include "common/local_time.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/clock.hpp"

namespace velno {
namespace {

using namespace std::chrono;

// The local clock's reading of `instant`.
local_seconds local_wall(sys_seconds instant) {
  return local_seconds{instant.time_since_epoch() + local_offset_at(instant)};
}

// The local clock's reading of `instant` as "YYYY-MM-DDTHH:MM:SS": the UTC form of the reading.
std::string local_wall_text(sys_seconds instant) {
  return format_utc_seconds(sys_seconds{local_wall(instant).time_since_epoch()}).substr(0, 19);
}

}  // namespace

seconds local_offset_at(sys_seconds instant) {
  const auto time = static_cast<std::time_t>(instant.time_since_epoch().count());
  std::tm local{};
  [[maybe_unused]] const bool converted = localtime_r(&time, &local) != nullptr;
  // Only a year beyond the range of int fails; every instant this core handles lies far inside.
  assert(converted);
  return seconds{local.tm_gmtoff};
}

CivilDate local_civil_date(sys_seconds instant) { return CivilDate{floor<days>(local_wall(instant))}; }

std::string local_today() { return format_civil_date(local_civil_date(floor<seconds>(system_clock::now()))); }

std::string format_offset(minutes offset) {
  const char sign = offset < minutes{0} ? '-' : '+';
  const long magnitude = std::abs(offset.count());
  char text[32];
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", sign, magnitude / 60, magnitude % 60);
  return text;
}

std::vector<sys_seconds> local_time_candidates(local_seconds wall) {
  // An instant showing `wall` lies within 15 hours of it (no offset since 1900 is larger), and
  // no zone has kept an offset for less than four days since 1900, so the 36 hours around `wall`
  // see at most one change: the offsets at their two ends are all the offsets an instant
  // showing `wall` can have.
  const auto as_utc = sys_seconds{wall.time_since_epoch()};
  const seconds offsets[] = {local_offset_at(as_utc - hours{18}), local_offset_at(as_utc + hours{18})};
  std::vector<sys_seconds> found;
  for (const seconds offset : offsets) {
    const sys_seconds instant = as_utc - offset;
    if (local_offset_at(instant) == offset && std::ranges::find(found, instant) == found.end())
      found.push_back(instant);
  }
  std::ranges::sort(found);
  return found;
}

std::expected<sys_seconds, std::string> civil_day_start(CivilDate day) {
  for (minutes minute{0}; minute <= hours{3}; ++minute) {
    const auto instants = local_time_candidates(local_days{day} + minute);
    if (!instants.empty()) return instants.front();
  }
  return std::unexpected(kCivilDayMissing);
}

std::string format_local_timestamp(sys_seconds instant) {
  const std::string wall = local_wall_text(instant);
  return wall.substr(8, 2) + "/" + wall.substr(5, 2) + "/" + wall.substr(0, 4) + " " + wall.substr(11, 8) + " " +
         format_offset(duration_cast<minutes>(local_offset_at(instant)));
}

std::string format_local_rfc3339(sys_seconds instant) {
  return local_wall_text(instant) + format_offset(duration_cast<minutes>(local_offset_at(instant)));
}

std::string format_local_folder_stamp(sys_seconds instant) {
  const std::string wall = local_wall_text(instant);
  return wall.substr(0, 4) + wall.substr(5, 2) + wall.substr(8, 2) + "-" + wall.substr(11, 2) + wall.substr(14, 2) +
         wall.substr(17, 2);
}

}  // namespace velno
