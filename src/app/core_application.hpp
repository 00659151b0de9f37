// The core as a serving shell sees it: the start-up hook, the command dispatcher and the close
// guard's access to the ExitGuard state. The GTK shell and the browser test host each own one.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/close_guard.hpp"
#include "app/command_port.hpp"
#include "context/application_context.hpp"
#include "platform/native_dialogs.hpp"

namespace velno::app {

class CoreApplication {
 public:
  // `request_exit` ends the serving shell's event loop with the given code (any thread).
  CoreApplication(const context::ApplicationContext& context, platform::NativeDialogs& dialogs,
                  std::function<void(int)> request_exit);
  ~CoreApplication();

  // The start-up hook, run once on the main thread before any command is served. With
  // `data_folder` (the test host's --data) that folder replaces the user's data folder.
  // Answers the data folder, or the failing step's sentence; no state is registered after it.
  std::expected<std::filesystem::path, std::string> setup(std::optional<std::filesystem::path> data_folder = {});

  // Runs one admitted call on the main thread; `answer` is called exactly once, maybe later
  // and from another thread (asynchronous commands).
  void dispatch(std::string_view name, std::string arguments, AnswerCall answer);

  // The close guard's access to ExitGuard (not registered until setup succeeds).
  ExitGuardAccess exit_guard();

  const context::ApplicationContext& context() const { return context_; }
  platform::NativeDialogs& dialogs() { return dialogs_; }
  void request_exit(int code) { request_exit_(code); }

 private:
  struct States;
  const context::ApplicationContext& context_;
  platform::NativeDialogs& dialogs_;
  std::function<void(int)> request_exit_;
  std::unique_ptr<States> states_;
};

}  // namespace velno::app
