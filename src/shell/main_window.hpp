// The desktop window: a GTK window hosting the web view that shows the page.
#pragma once

namespace velno::shell {

// Opens the window and runs the GTK main loop until the window closes.
// Returns the process exit code: 0 after a normal close, 1 when GTK cannot start
// (no display), after saying so on standard error.
int run_main_window(int argc, char** argv);

}  // namespace velno::shell
