// The native dialogs with GTK, always run on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/native_dialogs.hpp"

namespace velno::shell {

class GtkDialogs final : public platform::NativeDialogs {
 public:
  // `owner` answers the window the file dialogs and the messages shown over it belong to (none
  // before it exists); it is asked on the main thread only.
  explicit GtkDialogs(std::function<GtkWindow*()> owner) : owner_(std::move(owner)) {}

  void show_message(platform::MessageDialog dialog, std::function<void(bool confirmed)> on_answer) override;
  std::optional<std::filesystem::path> save_file(const platform::SaveFileDialog& dialog) override;
  std::optional<std::filesystem::path> pick_folder(const platform::FolderDialog& dialog) override;

 private:
  std::optional<std::filesystem::path> run_chooser(GtkFileChooserAction action, const char* title,
                                                   const char* accept_label,
                                                   std::function<void(GtkFileChooser*)> configure);

  std::function<GtkWindow*()> owner_;
};

// The fatal start-up report in a modal error box captioned
// "VELNO Vezivud — inicialização interrompida"; returns when dismissed. Main thread only, and
// only after GTK has been initialised.
void show_fatal_message(const std::string& report);

}  // namespace velno::shell
