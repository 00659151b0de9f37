// The native dialogs with GTK, always run on the main thread.
#pragma once

#include "platform/native_dialogs.hpp"

namespace velno::shell {

class GtkDialogs final : public platform::NativeDialogs {
 public:
  void show_message(platform::MessageDialog dialog, std::function<void(bool confirmed)> on_answer) override;
  std::optional<std::filesystem::path> save_file(const platform::SaveFileDialog& dialog) override;
  std::optional<std::filesystem::path> pick_folder(const platform::FolderDialog& dialog) override;
};

// The fatal start-up report in a modal error box captioned
// "VELNO Vezivud — inicialização interrompida"; returns when dismissed. Main thread only, and
// only after GTK has been initialised.
void show_fatal_message(const std::string& report);

}  // namespace velno::shell
