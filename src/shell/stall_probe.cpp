// Stall probes of a QA build (see stall_probe.hpp).
#include "shell/stall_probe.hpp"

#include <glib.h>

#include <cstdio>

namespace velno::shell {

namespace {

constexpr int kTurnMs = 10;

}  // namespace

void watch_window_stalls() {
  static gint64 last = g_get_monotonic_time();
  // Above the priority of redraws and of the calls' answers: it runs as soon as the loop turns.
  g_timeout_add_full(
      G_PRIORITY_HIGH, kTurnMs,
      [](gpointer) -> gboolean {
        const gint64 now = g_get_monotonic_time();
        const gint64 gap_ms = (now - last) / 1000;
        last = now;
        if (gap_ms > kStallReportMs) std::fprintf(stderr, "velno-stall: window %lld ms\n", static_cast<long long>(gap_ms));
        return G_SOURCE_CONTINUE;
      },
      nullptr, nullptr);
}

std::string page_stall_script() {
  std::string script = R"JS((() => {
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - last > @REPORT@) console.log(`velno-stall: page ${Math.round(now - last)} ms`);
    last = now;
  }, @TURN@);
})();)JS";
  script.replace(script.find("@REPORT@"), 8, std::to_string(kStallReportMs));
  script.replace(script.find("@TURN@"), 6, std::to_string(kTurnMs));
  return script;
}

}  // namespace velno::shell
