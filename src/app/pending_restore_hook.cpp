// Where start-up applies a prepared restore (see pending_restore_hook.hpp).
#include "app/pending_restore_hook.hpp"

namespace velno::app {

std::expected<void, std::string> apply_pending_restore(const std::filesystem::path& data_folder,
                                                       std::string_view /*identifier*/) {
  std::error_code error;
  // Any kind of entry under the marker's name counts; a failure to examine counts as absent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(data_folder / kRestoreMarkerName, error))) return {};
  return std::unexpected(std::string(
      "Há uma restauração preparada que esta versão não consegue aplicar. Preserve a pasta de dados e solicite "
      "suporte."));
}

}  // namespace velno::app
