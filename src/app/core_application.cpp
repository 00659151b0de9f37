// The core as a serving shell sees it (see core_application.hpp).
#include "app/core_application.hpp"

#include "app/pending_restore_hook.hpp"
#include "app/setup_application.hpp"
#include "platform/package_identity.hpp"

namespace velno::app {

// The managed states that the start-up hook registers.
struct CoreApplication::States {
  struct ExitGuard {
    std::mutex mutex;
    CloseGuardFlags flags;
  };
  std::optional<ExitGuard> exit_guard;
};

CoreApplication::CoreApplication(const context::ApplicationContext& context, platform::NativeDialogs& dialogs,
                                 std::function<void(int)> request_exit)
    : context_(context), dialogs_(dialogs), request_exit_(std::move(request_exit)),
      states_(std::make_unique<States>()) {}

CoreApplication::~CoreApplication() = default;

std::expected<std::filesystem::path, std::string> CoreApplication::setup(
    std::optional<std::filesystem::path> data_folder) {
  StartupEnvironment startup{context_.config.identifier, platform::process_environment,
                             [] { return platform::detect_packaged(platform::process_environment); },
                             std::move(data_folder)};
  StartupSteps steps{
      apply_pending_restore,
      [this](const std::filesystem::path& /*database_file*/) -> std::expected<void, std::string> {
        states_->exit_guard.emplace();
        return {};
      },
  };
  return setup_application(startup, steps);
}

void CoreApplication::dispatch(std::string_view name, std::string /*arguments*/, AnswerCall answer) {
  answer(command_not_found(name));
}

ExitGuardAccess CoreApplication::exit_guard() {
  return [this](const std::function<void(CloseGuardFlags&)>& use) {
    if (!states_->exit_guard) return GuardAccess::not_registered;
    std::lock_guard lock(states_->exit_guard->mutex);
    use(states_->exit_guard->flags);
    return GuardAccess::available;
  };
}

}  // namespace velno::app
