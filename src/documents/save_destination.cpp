// The save dialog as the export jobs use it (see save_destination.hpp).
#include "documents/save_destination.hpp"

#include "common/text.hpp"

namespace velno::documents {

std::expected<std::optional<std::filesystem::path>, std::string> ask_save_destination(
    platform::NativeDialogs* dialogs, const platform::SaveFileDialog& dialog) {
  if (dialogs == nullptr) return std::nullopt;
  auto chosen = dialogs->save_file(dialog);
  if (!chosen) return std::nullopt;
  // The answer carries the path as text: one that is not UTF-8 could be written but never
  // reported, so it is refused before anything is written.
  if (!chosen->is_absolute() || !is_valid_utf8(chosen->native())) {
    return std::unexpected(std::string(kInvalidDestination));
  }
  return chosen;
}

}  // namespace velno::documents
