// The process itself: builds the application context on a thread of its own, builds the
// shell, runs its event loop, reports a start-up that cannot proceed and yields the exit code.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "context/application_context.hpp"

namespace velno::app {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitShellFailed = 1;
inline constexpr int kExitContextFailed = 101;

// Stack of the context thread: 8 MiB.
inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;

enum class ShellBuild { ready, handed_over };

// The desktop shell as start-up drives it (the GTK shell in the executable, fakes in tests).
class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // Initialises the shell's facilities for `context`, which outlives the shell's event loop.
  // A second copy hands over to the running one here and answers `handed_over`. Answers the
  // error's text when the shell cannot be built.
  virtual std::expected<ShellBuild, std::string> build(const context::ApplicationContext& context) = 0;
  // Runs the event loop until an exit is requested; answers the requested exit code (a shell may
  // also end the process itself with that code).
  virtual int run() = 0;
  // The fatal report in a native message box; returns when the user dismisses it.
  virtual void show_startup_failure(const std::string& report) = 0;
};

using ContextBuilder = std::function<std::expected<context::ApplicationContext, std::string>()>;

// Start-up in order: the context on an 8 MiB thread (a failure: notice on standard error,
// 101, no message box), the shell (a failure: the fatal report on standard error and in the
// message box, 1; a second copy: 0), then the event loop, whose exit code is answered.
int start_application(DesktopShell& shell, const ContextBuilder& build_context = context::build_generated_context);

}  // namespace velno::app
