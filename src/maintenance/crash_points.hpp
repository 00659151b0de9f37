// Named points where the crash harness kills the process mid-operation. A no-op everywhere but
// in the harness (tests/maintenance/crash), which links its own build of crash_points.cpp, with
// VELNO_CRASH_POINTS defined, in place of the library's.
#pragma once

#include <string_view>

namespace velno::maintenance {

// With VELNO_CRASH_POINTS: ends the process at once (SIGKILL) when $VELNO_CRASH_AT names `point`.
void crash_point(std::string_view point);

}  // namespace velno::maintenance
