// Measures of a QA build (VELNO_QA_STALLS set): how long the window's thread and the page's main
// thread went without turning their loops. Each probe is a short timer; a gap between two of
// its turns above kStallReportMs is written as "velno-stall: window <ms> ms" (standard error)
// or "velno-stall: page <ms> ms" (the page's console, which a traced run writes to standard
// output). A desktop benchmark reads them; nothing else does.
#pragma once

#include <string>

namespace velno::shell {

inline constexpr int kStallReportMs = 50;

// Starts the window thread's probe. Window's thread.
void watch_window_stalls();

// The page script of the page's probe, run with the bridge's script.
std::string page_stall_script();

}  // namespace velno::shell
