// Running work on the GTK main thread from any thread.
#pragma once

#include <functional>

namespace velno::shell {

// Queues `work` on the main loop (also when called on the main thread); returns at once.
void run_on_main(std::function<void()> work);

}  // namespace velno::shell
