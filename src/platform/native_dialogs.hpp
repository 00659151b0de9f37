// Native dialogs as the core sees them. The GTK shell implements this interface; areas and
// tests use it without knowing GTK. Every dialog has a test override (dialog_overrides.hpp).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velno::platform {

enum class MessageKind { information, warning, error };

struct MessageDialog {
  std::string title;
  std::string message;
  MessageKind kind = MessageKind::information;
  // With no labels the dialog has one OK button with the system's own label; with both it
  // has an affirmative and a cancelling button.
  std::optional<std::string> affirmative_label;
  std::optional<std::string> cancel_label;
  // Shown over the main window and modal to it: a question the page stops and waits on.
  bool over_main_window = false;
};

// A save dialog with one named filter and a proposed file name; no title and no starting
// folder. It asks before replacing an existing file.
struct SaveFileDialog {
  std::string filter_name;       // e.g. "Relatório PDF"
  std::string filter_extension;  // without the dot, e.g. "pdf"; matched in any case
  std::string proposed_name;     // e.g. "OS-000012.pdf"
};

// Which folder the core asks for; test installations replace each with a variable of its own.
enum class FolderPurpose { backup_destination, restore_source };

struct FolderDialog {
  std::string title;
  FolderPurpose purpose = FolderPurpose::backup_destination;
};

class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;

  // Shows a message, without an owner window unless it is `over_main_window`, and returns at
  // once; `on_answer` receives true when the user chose the affirmative (or the only OK)
  // button, false for any other way of closing it. The answer may arrive on any thread.
  virtual void show_message(MessageDialog dialog, std::function<void(bool confirmed)> on_answer) = 0;

  // Blocking: the chosen file, or nothing when cancelled. A place that has no local path (a
  // network location) is answered as its address, which is not an absolute path. Shown on the
  // main thread, owned by the main window; the caller waits. Never call from the main thread.
  virtual std::optional<std::filesystem::path> save_file(const SaveFileDialog& dialog) = 0;

  // Blocking: the chosen folder, or nothing when cancelled; a place without a local path is
  // answered as its address, as for save_file. Never call from the main thread.
  virtual std::optional<std::filesystem::path> pick_folder(const FolderDialog& dialog) = 0;
};

}  // namespace velno::platform
