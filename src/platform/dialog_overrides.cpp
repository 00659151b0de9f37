// Test overrides of the native dialogs, read from the environment at every call.
#include "platform/dialog_overrides.hpp"

namespace velno::platform {

namespace {

// An empty value answers as cancelled; any other text is used as the path unchanged, relative or
// not.
std::optional<std::filesystem::path> path_answer(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

OverridableDialogs::OverridableDialogs(std::unique_ptr<NativeDialogs> real, EnvironmentLookup environment)
    : real_(std::move(real)), environment_(std::move(environment)) {}

// The variable is looked up on every call, so a test can change the answer between dialogs; any
// value other than exactly "confirm", including "cancel" or an empty one, answers false.
void OverridableDialogs::show_message(MessageDialog dialog, std::function<void(bool confirmed)> on_answer) {
  if (auto answer = environment_("VELNO_QA_MESSAGE_ANSWER")) {
    on_answer(*answer == "confirm");
    return;
  }
  if (real_) {
    real_->show_message(std::move(dialog), std::move(on_answer));
  } else {
    // With no real dialogs, the message is answered at once as cancelled.
    on_answer(false);
  }
}

std::optional<std::filesystem::path> OverridableDialogs::save_file(const SaveFileDialog& dialog) {
  // Example: "/tmp/out/" with proposed name "OS-000012.pdf" answers /tmp/out/OS-000012.pdf; ""
  // answers nothing; "/tmp/a.pdf" answers itself.
  if (auto answer = environment_("VELNO_QA_SAVE_PATH")) {
    // A folder lets one test run save several documents under the names the core proposes.
    if (answer->ends_with('/')) return std::filesystem::path(*answer) / dialog.proposed_name;
    return path_answer(*answer);
  }
  return real_ ? real_->save_file(dialog) : std::nullopt;
}

std::optional<std::filesystem::path> OverridableDialogs::pick_folder(const FolderDialog& dialog) {
  // Each purpose reads its own variable, so backup and restore can be answered differently in one
  // run.
  const char* variable = dialog.purpose == FolderPurpose::restore_source ? "VELNO_QA_MAINTENANCE_SOURCE"
                                                                         : "VELNO_QA_MAINTENANCE_DESTINATION";
  if (auto answer = environment_(variable)) return path_answer(*answer);
  return real_ ? real_->pick_folder(dialog) : std::nullopt;
}

}  // namespace velno::platform
