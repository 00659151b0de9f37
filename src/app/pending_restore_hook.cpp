// Where start-up applies a prepared restore (see pending_restore_hook.hpp).
#include "app/pending_restore_hook.hpp"

#include <cstdio>

#include "maintenance/apply_restore.hpp"
#include "maintenance/restore_marker.hpp"

namespace velno::app {

std::expected<void, std::string> apply_pending_restore(const std::filesystem::path& data_folder,
                                                       std::string_view identifier) {
  // A restore can take minutes (every staged file and the safety set are proved again): say so,
  // so that a slow start is not taken for a hung one.
  const bool prepared = maintenance::is_restore_pending(data_folder);
  if (prepared) {
    std::fprintf(stderr, "VELNO Vezivud: aplicando a restauração preparada em %s...\n", data_folder.c_str());
  }
  const auto applied = maintenance::apply_pending_restore(data_folder, identifier);
  if (!applied) {
    // Without a prepared restore the refusal (a database too new, say) is not about one.
    if (prepared) {
      std::fprintf(stderr, "VELNO Vezivud: a restauração preparada não foi aplicada: %s\n", applied.error().c_str());
    }
    // A source that went away (an unplugged drive) or was damaged: the sentence names it; what
    // the owner can do is said here, while nothing of the restore has been applied.
    if (const auto plan = maintenance::cancellable_refused_restore(data_folder, identifier)) {
      const auto staging = maintenance::staging_folder_path(data_folder, plan->token);
      return std::unexpected(applied.error() + "\n\nSeus dados atuais não foram alterados. A restauração preparada usa o "
                             "backup de segurança em " + plan->safety_backup + " e a cópia preparada em " +
                             (staging ? staging->string() : data_folder.string()) +
                             ". Reconecte a unidade que os contém (ou devolva o que foi movido) e abra o aplicativo de "
                             "novo, " + std::string(kRefusedRestoreAdviceEnd));
    }
    return std::unexpected(applied.error());
  }
  if (*applied) std::fputs("VELNO Vezivud: restauração aplicada.\n", stderr);
  return {};
}

}  // namespace velno::app
