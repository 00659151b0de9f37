// Named points where the crash harness kills the process mid-operation. Compiled in only when
// VELNO_CRASH_POINTS is defined (the harness's own build of the area); elsewhere a no-op.
#pragma once

#include <string_view>

namespace velno::maintenance {

#ifdef VELNO_CRASH_POINTS
// Ends the process at once (SIGKILL) when $VELNO_CRASH_AT names `point`.
void crash_point(std::string_view point);
#else
inline void crash_point(std::string_view) {}
#endif

}  // namespace velno::maintenance
