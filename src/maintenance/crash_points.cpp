// Crash points: the library's no-op, or the harness's build (see crash_points.hpp).
#include "maintenance/crash_points.hpp"

#ifdef VELNO_CRASH_POINTS
#include <signal.h>

#include <cstdlib>
#endif

namespace velno::maintenance {

#ifdef VELNO_CRASH_POINTS
void crash_point(std::string_view point) {
  const char* wanted = std::getenv("VELNO_CRASH_AT");
  if (wanted && point == wanted) ::raise(SIGKILL);
}
#else
void crash_point(std::string_view) {}
#endif

}  // namespace velno::maintenance
