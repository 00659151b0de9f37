// Local time of the computer's zone: offsets, today, wall-clock times as instants, day starts.
//
// The zone is the C library's: the TZ variable when set, otherwise the system's local zone,
// both read once, at first use (a test that changes TZ calls tzset()). The web view's processes
// inherit this process's environment, so the page reads the same zone.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "common/civil_date.hpp"

namespace velno {

inline constexpr auto kCivilDayMissing = "Este dia civil não existe no fuso deste computador.";

// Offset of local time from UTC at `instant`, east of UTC positive (−10800 in São Paulo).
// Offsets of the zone database before 1914 may hold odd seconds.
std::chrono::seconds local_offset_at(std::chrono::sys_seconds instant);

// The local civil date on which `instant` falls.
CivilDate local_civil_date(std::chrono::sys_seconds instant);

// Today's local civil date as "YYYY-MM-DD", from the clock now: a command takes it once and
// uses that text for every test of its call.
std::string local_today();

// An offset as a sign, two-digit hours, ":" and two-digit minutes (the "%:z" form):
// −180 gives "-03:00", 345 "+05:45", −30 "-00:30", 0 "+00:00".
std::string format_offset(std::chrono::minutes offset);

// Every instant at which the local clock shows `wall`, earliest first: none for a time that a
// forward clock change skips, two for one that a backward change repeats, one otherwise.
// Converts without a daylight-saving guess (mktime's tm_isdst = -1 picks one reading silently).
std::vector<std::chrono::sys_seconds> local_time_candidates(std::chrono::local_seconds wall);

// The UTC instant of the first minute of `day` that exists on the local clock: 00:00, 00:01, …
// 03:00 are tried in turn and a repeated minute gives its earlier instant. When none of the 181
// exists: "Este dia civil não existe no fuso deste computador.".
std::expected<std::chrono::sys_seconds, std::string> civil_day_start(CivilDate day);

// Local date and time with the offset of that instant, "%d/%m/%Y %H:%M:%S %:z":
// "07/03/2025 10:05:09 -03:00".
std::string format_local_timestamp(std::chrono::sys_seconds instant);

// Local date and time to the second with the offset of that instant, as the page writes effective
// times: "2025-03-07T10:05:09-03:00".
std::string format_local_rfc3339(std::chrono::sys_seconds instant);

// Local date and time as "%Y%m%d-%H%M%S" ("20250307-100509"), the stamp in backup folder names.
std::string format_local_folder_stamp(std::chrono::sys_seconds instant);

}  // namespace velno
