// Crash points of the harness's build (see crash_points.hpp).
#include "maintenance/crash_points.hpp"

#ifdef VELNO_CRASH_POINTS
#include <signal.h>

#include <cstdlib>

namespace velno::maintenance {

void crash_point(std::string_view point) {
  const char* wanted = std::getenv("VELNO_CRASH_AT");
  if (wanted && point == wanted) ::raise(SIGKILL);
}

}  // namespace velno::maintenance
#endif
