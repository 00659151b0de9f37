// The written forms of UTC instants: stored instants, appointment times and generated-at stamps.
#pragma once

#include <chrono>
#include <string>

namespace velno {

using SystemTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// UTC with milliseconds and "Z", as SQLite's strftime('%Y-%m-%dT%H:%M:%fZ','now') writes it:
// "2026-03-04T12:05:09.123Z" (sub-millisecond digits are dropped, not rounded).
std::string format_stored_instant(SystemTime instant);
std::string stored_instant_now();

// UTC to the whole second with "Z", "%Y-%m-%dT%H:%M:%SZ": "2026-03-10T11:00:00Z", the stored
// form of appointment times and of the bounds compared with them.
std::string format_utc_seconds(std::chrono::sys_seconds instant);

// UTC in RFC 3339 with the offset "+00:00" (never "Z") and a seconds fraction of none, 3, 6 or
// 9 digits: none for whole seconds, otherwise the shortest that shows the value exactly.
// Used for the instants the core writes into documents it produces itself.
std::string format_generated_at(SystemTime instant);
std::string generated_at_now();

}  // namespace velno
