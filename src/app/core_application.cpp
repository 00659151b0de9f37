// The core as a serving shell sees it (see core_application.hpp).
#include "app/core_application.hpp"

#include "app/command_table.hpp"
#include "app/dashboard_warmup.hpp"
#include "app/managed_states.hpp"
#include "app/pending_restore_hook.hpp"
#include "app/setup_application.hpp"
#include "common/expected.hpp"
#include "db/database.hpp"
#include "maintenance/apply_restore.hpp"
#include "platform/package_identity.hpp"

namespace velno::app {

namespace {

// Builds one closure per warm-up step, each holding its own copy of the shared registry. Each
// closure looks the database up only when it runs, so a step run before setup registered the
// database does nothing.
std::vector<std::function<void()>> warm_dashboard_steps(const std::shared_ptr<bridge::StateRegistry>& states) {
  std::vector<std::function<void()>> steps;
  for (std::size_t step = 0; step < dashboard_warmup_steps(); ++step) {
    steps.emplace_back([states, step] {
      if (const auto database = states->find<db::Database>()) warm_dashboard_step(*database, step);
    });
  }
  return steps;
}

}  // namespace

// The application handle that commands receive: ends the serving shell's loop, opens its
// dialogs and names the fixed configuration's identifier and version.
class CoreApplication::Handle final : public bridge::AppHandle {
 public:
  // Keeps references to the configuration and the dialogs rather than copies, so both must outlive
  // every call that holds this handle.
  Handle(const context::AppConfig& config, std::function<void(int)> request_exit, platform::NativeDialogs& dialogs)
      : config_(config), request_exit_(std::move(request_exit)), dialogs_(dialogs) {}
  void request_exit(int code) override { request_exit_(code); }
  platform::NativeDialogs& dialogs() override { return dialogs_; }
  std::string_view identifier() const override { return config_.identifier; }
  std::string_view version() const override { return config_.version; }

 private:
  const context::AppConfig& config_;
  std::function<void(int)> request_exit_;
  platform::NativeDialogs& dialogs_;
};

// The states_ member is declared before dispatcher_, so the registry already exists when the
// dispatcher receives it. It stays empty until setup registers the managed states.
CoreApplication::CoreApplication(const context::ApplicationContext& context, std::function<void(int)> request_exit,
                                 platform::NativeDialogs& dialogs)
    : context_(context),
      states_(std::make_shared<bridge::StateRegistry>()),
      handle_(std::make_shared<Handle>(context.config, std::move(request_exit), dialogs)),
      dispatcher_(std::make_unique<bridge::Dispatcher>(states_, register_commands)) {}

CoreApplication::~CoreApplication() = default;

// The refused folder is cleared first, so a setup run again after a cancellation starts with
// nothing cancellable until its own restore step refuses.
std::expected<std::filesystem::path, std::string> CoreApplication::setup(
    std::optional<std::filesystem::path> data_folder) {
  StartupEnvironment startup{context_.config.identifier, platform::process_environment,
                             [] { return platform::detect_packaged(platform::process_environment); },
                             std::move(data_folder)};
  refused_restore_folder_.reset();
  StartupSteps steps{
      [this](const std::filesystem::path& folder, std::string_view identifier) -> std::expected<void, std::string> {
        auto applied = apply_pending_restore(folder, identifier);
        // The folder is kept only when the sentence ends with the advice that
        // apply_pending_restore appends for a restore of which nothing was applied yet. That
        // recorded folder is what makes the restore cancellable afterwards.
        if (!applied && applied.error().ends_with(kRefusedRestoreAdviceEnd)) refused_restore_folder_ = folder;
        return applied;
      },
      [this](const std::filesystem::path& database_file) -> std::expected<void, std::string> {
        // TRY returns the opening error at once. Only an opened database reaches the registry,
        // together with the session and the exit guard.
        manage_states(*states_, TRY(db::open_database(database_file)));
        return {};
      },
  };
  return setup_application(startup, steps);
}

std::expected<void, std::string> CoreApplication::cancel_refused_restore() {
  // Without a refusal recorded by the last setup, nothing is cancelled and the sentence is
  // answered instead.
  if (!refused_restore_folder_) return std::unexpected(std::string("Não há restauração preparada."));
  return maintenance::cancel_refused_restore(*refused_restore_folder_, context_.config.identifier);
}

void CoreApplication::dispatch(bool local, std::string_view name, std::string arguments, bridge::Reply reply) {
  // Every call is attributed to the window "main". Only its origin differs, and the bridge's
  // access check acts on that.
  const bridge::CallContext call{"main", local ? bridge::CallOrigin::local : bridge::CallOrigin::remote, handle_};
  dispatcher_->dispatch(call, name, bridge::CallArguments{std::move(arguments), false}, std::move(reply));
}

StartReads CoreApplication::start_reads() {
  return {
      [states = states_]() -> std::optional<WorkspaceAhead> {
        const auto database = states->find<db::Database>();
        if (!database) return std::nullopt;
        return answer_workspace_ahead(*database);
      },
      [states = states_](const WorkspaceAhead& ahead) {
        const auto database = states->find<db::Database>();
        return database && still_current(*database, ahead);
      },
      warm_dashboard_steps(states_),
  };
}

ExitGuardAccess CoreApplication::exit_guard() { return exit_guard_access(states_); }

}  // namespace velno::app
