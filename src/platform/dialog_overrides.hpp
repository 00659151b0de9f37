// Test overrides of the native dialogs, read from the environment at every call, so that
// automated runs never block on a dialog:
//   VELNO_QA_MESSAGE_ANSWER            "confirm" or "cancel": answer of every message dialog
//   VELNO_QA_SAVE_PATH                 path the save dialog answers; a value ending in "/" names
//                                      a folder, answered joined with the proposed file name;
//                                      empty = cancelled
//   VELNO_QA_MAINTENANCE_DESTINATION   folder the backup-destination picker answers; empty = cancelled
//   VELNO_QA_MAINTENANCE_SOURCE        folder the restore-source picker answers; empty = cancelled
// The desktop window reads them only in a QA build (test_override_environment); the browser
// test host, a test tool, always does.
// A dialog whose variable is unset goes to the real dialogs, or, when there are none (the
// browser test host), is answered as cancelled.
#pragma once

#include <memory>

#include "platform/environment.hpp"
#include "platform/native_dialogs.hpp"

namespace velno::platform {

class OverridableDialogs final : public NativeDialogs {
 public:
  OverridableDialogs(std::unique_ptr<NativeDialogs> real, EnvironmentLookup environment);

  void show_message(MessageDialog dialog, std::function<void(bool confirmed)> on_answer) override;
  std::optional<std::filesystem::path> save_file(const SaveFileDialog& dialog) override;
  std::optional<std::filesystem::path> pick_folder(const FolderDialog& dialog) override;

 private:
  std::unique_ptr<NativeDialogs> real_;
  EnvironmentLookup environment_;
};

}  // namespace velno::platform
