// Where start-up applies a prepared restore (see pending_restore_hook.hpp).
#include "app/pending_restore_hook.hpp"

#include "maintenance/restore_marker.hpp"

namespace velno::app {

std::expected<void, std::string> apply_pending_restore(const std::filesystem::path& data_folder,
                                                       std::string_view /*identifier*/) {
  if (!maintenance::is_restore_pending(data_folder)) return {};
  return std::unexpected(std::string(
      "Há uma restauração preparada que esta versão não consegue aplicar. Preserve a pasta de dados e solicite "
      "suporte."));
}

}  // namespace velno::app
