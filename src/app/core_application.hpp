// The core as a serving shell sees it: the start-up hook that registers the managed states,
// the command dispatcher, and the close guard's access to the ExitGuard state. The GTK shell
// and the browser test host each own one.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/close_guard.hpp"
#include "app/page_calls.hpp"
#include "app/workspace_ahead.hpp"
#include "bridge/dispatcher.hpp"
#include "context/application_context.hpp"
#include "platform/native_dialogs.hpp"

namespace velno::app {

class CoreApplication {
 public:
  // `request_exit` ends the serving shell's event loop with the given code, after the current
  // call has been answered (any thread). `dialogs` are the shell's native dialogs (with their
  // test overrides); they must outlive the core.
  CoreApplication(const context::ApplicationContext& context, std::function<void(int)> request_exit,
                  platform::NativeDialogs& dialogs);
  ~CoreApplication();

  // The start-up hook, run once on the main thread before any command is served. With
  // `data_folder` (the test host's --data) that folder replaces the user's data folder.
  // Answers the data folder, or the failing step's sentence; no state is registered after it.
  std::expected<std::filesystem::path, std::string> setup(std::optional<std::filesystem::path> data_folder = {});
  // After a setup stopped by a prepared restore of which nothing was applied yet: true, and
  // its cancellation with the cancel command's effect, after which setup may run again.
  bool refused_restore_cancellable() const { return refused_restore_folder_.has_value(); }
  std::expected<void, std::string> cancel_refused_restore();

  // Runs one call on the calling thread: `local` says the page is the application's own in the
  // window `main`; anything else is refused by the bridge's access check. `reply` is called
  // exactly once, maybe later and from another thread (asynchronous commands).
  void dispatch(bool local, std::string_view name, std::string arguments, bridge::Reply reply);

  // The reads done at start before the page asks: its first call answered ahead, whether that
  // answer still holds (see workspace_ahead.hpp), and the dashboard's kept sums (see
  // dashboard_warmup.hpp). Any thread; nothing, and false, before setup registered the database.
  StartReads start_reads();

  // The close guard's access to ExitGuard (not registered until setup succeeds).
  ExitGuardAccess exit_guard();

  const context::ApplicationContext& context() const { return context_; }

 private:
  class Handle;
  const context::ApplicationContext& context_;
  std::shared_ptr<bridge::StateRegistry> states_;
  std::shared_ptr<Handle> handle_;
  std::unique_ptr<bridge::Dispatcher> dispatcher_;
  std::optional<std::filesystem::path> refused_restore_folder_;
};

}  // namespace velno::app
