// The native dialogs with GTK, always run on the main thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/native_dialogs.hpp"

namespace velno::shell {

class GtkDialogs final : public platform::NativeDialogs {
 public:
  // `owner` answers the window the file dialogs and the messages shown over it belong to (none
  // before it exists); it is asked on the main thread only. A traced run (`trace`) tells on
  // standard error when a file chooser has drawn, and what its focused field holds.
  GtkDialogs(std::function<GtkWindow*()> owner, bool trace) : owner_(std::move(owner)), trace_(trace) {}

  void show_message(platform::MessageDialog dialog, std::function<void(bool confirmed)> on_answer) override;
  std::optional<std::filesystem::path> save_file(const platform::SaveFileDialog& dialog) override;
  std::optional<std::filesystem::path> pick_folder(const platform::FolderDialog& dialog) override;

 private:
  std::optional<std::filesystem::path> run_chooser(GtkFileChooserAction action, const char* title,
                                                   const char* accept_label,
                                                   std::function<void(GtkFileChooser*)> configure);

  std::function<GtkWindow*()> owner_;
  bool trace_;
};

// Brings forward the boxes of questions the window waits on (messages shown over it); answers
// whether one shows. Main thread only.
bool present_window_questions(GtkWindow* main_window);

// Brings forward every box the program shows besides `main_window` (none yet, or none any
// more, is fine), the newest on top: the messages, the file choosers and the fatal report.
// Main thread only.
void present_boxes(GtkWindow* main_window);

// The fatal start-up report in a modal error box captioned
// "VELNO Vezivud — inicialização interrompida"; returns when dismissed. Main thread only, and
// only after GTK has been initialised.
void show_fatal_message(const std::string& report);

}  // namespace velno::shell
