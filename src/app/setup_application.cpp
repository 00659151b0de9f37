// The start-up hook (see setup_application.hpp).
#include "app/setup_application.hpp"

#include "app/startup_guards.hpp"
#include "common/expected.hpp"
#include "context/app_config.hpp"
#include "platform/data_folder.hpp"
#include "platform/storage_guard.hpp"

namespace velno::app {

// The steps run in a fixed order, and the first failure returns its sentence with nothing after it
// run. The restore is applied before the database is opened, so the opening reads the restored
// files.
std::expected<std::filesystem::path, std::string> setup_application(const StartupEnvironment& startup,
                                                                    const StartupSteps& steps) {
  // A failed detection reports its error value as a number, and no folder is touched.
  const auto packaged = startup.detect_packaged();
  if (!packaged) {
    return std::unexpected("Não foi possível conferir a identidade do processo neste computador (" +
                           std::to_string(packaged.error()) + "). Nenhum banco foi aberto.");
  }
  if (auto refused = check_application_identifier(startup.identifier, *packaged, startup.environment); !refused) {
    return std::unexpected(refused.error());
  }
  std::filesystem::path data_folder;
  if (startup.data_folder) {
    std::error_code error;
    // A relative folder resolves against the current working directory. If that fails, the
    // system's message is answered.
    data_folder = std::filesystem::absolute(*startup.data_folder, error);
    if (error) return std::unexpected(error.message());
  } else {
    data_folder = TRY(platform::resolve_data_folder(startup.environment, startup.identifier));
  }
  // The storage folder is checked against the physical home only under the commercial identifier.
  if (startup.identifier == context::kCommercialIdentifier) {
    TRY(platform::check_storage_folder(data_folder, platform::physical_home(startup.environment)));
  }
  // The folder must exist before the restore step and the database opening work inside it.
  if (auto failed = platform::create_private_folder(data_folder); !failed) return std::unexpected(failed.error());
  if (auto failed = steps.apply_pending_restore(data_folder, startup.identifier); !failed) {
    return std::unexpected(failed.error());
  }
  if (auto failed = steps.open_and_manage(data_folder / kDatabaseFileName); !failed) {
    return std::unexpected(failed.error());
  }
  return data_folder;
}

}  // namespace velno::app
