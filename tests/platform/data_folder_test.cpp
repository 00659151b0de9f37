// The data folder's resolution and owner-only creation, and the packaged-sandbox detection.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <fstream>
#include <map>

#include "platform/data_folder.hpp"
#include "platform/dialog_overrides.hpp"
#include "platform/package_identity.hpp"
#include "support/scratch_folder.hpp"

namespace velno::platform {
namespace {

// Builds the lookup from a fixed map so results do not depend on the process environment. The
// transparent std::less<> lets find take the string_view directly. A name missing from the map
// reads as unset (nullopt), which is distinct from a variable set to the empty string.
EnvironmentLookup environment_of(std::map<std::string, std::string, std::less<>> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DataFolder, ResolvesFromXdgDataHomeElseHome) {
  constexpr auto id = "com.velnodigital.vezivud";
  struct Case {
    std::map<std::string, std::string, std::less<>> variables;
    std::string folder;
  };
  // XDG_DATA_HOME is used only when it is non-empty and absolute. Otherwise the folder is
  // HOME/.local/share. In both cases the identifier is appended as the last component.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/data/x"}, {"HOME", "/home/ana"}}, "/data/x/com.velnodigital.vezivud"},
      {{{"XDG_DATA_HOME", "relative/x"}, {"HOME", "/home/ana"}}, "/home/ana/.local/share/com.velnodigital.vezivud"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ana"}}, "/home/ana/.local/share/com.velnodigital.vezivud"},
      {{{"HOME", "/home/ana"}}, "/home/ana/.local/share/com.velnodigital.vezivud"},
  };
  for (const auto& c : cases) {
    const auto folder = resolve_data_folder(environment_of(c.variables), id);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, c.folder);
  }
}

TEST(DataFolder, IsCreatedWithParentsAndTightenedToOwnerOnly) {
  test::ScratchFolder scratch;
  const auto folder = scratch.path() / "a" / "b" / "com.velnodigital.vezivud";
  // The parents "a" and "b" do not exist yet and are created along with the folder.
  ASSERT_TRUE(create_private_folder(folder).has_value());
  struct stat info {};
  for (const auto& made : {scratch.path() / "a", scratch.path() / "a" / "b", folder}) {
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;  // the missing parents too, whatever the umask
  }
  ::chmod(folder.c_str(), 0755);
  // Creating a folder that already exists succeeds, and it also resets the mode to owner-only.
  ASSERT_TRUE(create_private_folder(folder).has_value());
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  std::filesystem::create_directories(scratch.path() / "f");
  { std::ofstream(scratch.path() / "f" / "file") << "x"; }
  // A path whose parent is a regular file cannot be created; the call returns the OS error as text
  // instead of throwing.
  const auto refused = create_private_folder(scratch.path() / "f" / "file");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Uma parte do caminho não é uma pasta (os error 20)");
}

TEST(PackageIdentity, FlatpakAndSnapCountAsPackaged) {
  test::ScratchFolder scratch;
  const auto absent = (scratch.path() / "no-info").string();
  // With no variables and a path to the info file that does not exist, the process is not counted
  // as packaged.
  EXPECT_EQ(detect_packaged(environment_of({}), absent), false);
  // Either FLATPAK_ID or SNAP_NAME is enough on its own.
  EXPECT_EQ(detect_packaged(environment_of({{"FLATPAK_ID", "com.velnodigital.Vezivud"}}), absent), true);
  EXPECT_EQ(detect_packaged(environment_of({{"SNAP_NAME", "velno"}}), absent), true);
  { std::ofstream(scratch.path() / "flatpak-info") << "[Application]"; }
  // The info file merely existing at the given path is enough, even with no variables set.
  EXPECT_EQ(detect_packaged(environment_of({}), (scratch.path() / "flatpak-info").string()), true);
}

TEST(DialogOverrides, AnswerFromTheEnvironmentWithoutOpeningADialog) {
  // With no native dialogs behind it, every answer has to come from the override variables.
  auto dialogs = OverridableDialogs(nullptr, environment_of({{"VELNO_QA_MESSAGE_ANSWER", "confirm"},
                                                             {"VELNO_QA_SAVE_PATH", "/tmp/relatorio.csv"},
                                                             {"VELNO_QA_MAINTENANCE_SOURCE", "/backups/a"},
                                                             {"VELNO_QA_MAINTENANCE_DESTINATION", ""}}));
  bool confirmed = false;
  // "confirm" reaches the callback as true.
  dialogs.show_message({}, [&](bool answer) { confirmed = answer; });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(dialogs.save_file({}), std::filesystem::path("/tmp/relatorio.csv"));
  EXPECT_EQ(dialogs.pick_folder({"", FolderPurpose::restore_source}), std::filesystem::path("/backups/a"));
  EXPECT_EQ(dialogs.pick_folder({"", FolderPurpose::backup_destination}), std::nullopt);  // empty: cancelled
  // A folder (trailing slash) is answered with the proposed name inside it.
  auto folder = OverridableDialogs(nullptr, environment_of({{"VELNO_QA_SAVE_PATH", "/tmp/saved/"}}));
  EXPECT_EQ(folder.save_file({"Relatório PDF", "pdf", "Vistoria-000007.pdf"}),
            std::filesystem::path("/tmp/saved/Vistoria-000007.pdf"));

  auto unset = OverridableDialogs(nullptr, environment_of({{"VELNO_QA_MESSAGE_ANSWER", "cancel"}}));
  confirmed = true;
  unset.show_message({}, [&](bool answer) { confirmed = answer; });
  // "cancel" reaches the callback as false, overwriting the true set just before.
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(unset.save_file({}), std::nullopt);  // no real dialogs and no override: cancelled
}

// A release build reads no override even when the process carries every variable: the real
// dialogs answer. A QA build takes them from the process.
TEST(DialogOverrides, OnlyATestInstallationReadsTheProcessVariables) {
  // Each method gives a fixed answer that differs from every override value, so each check shows
  // which source answered.
  struct RealDialogs final : NativeDialogs {
    void show_message(MessageDialog, std::function<void(bool)> on_answer) override { on_answer(true); }
    std::optional<std::filesystem::path> save_file(const SaveFileDialog&) override { return "/escolhido.pdf"; }
    std::optional<std::filesystem::path> pick_folder(const FolderDialog&) override { return "/pasta-escolhida"; }
  };
  ::setenv("VELNO_QA_MESSAGE_ANSWER", "cancel", 1);
  ::setenv("VELNO_QA_SAVE_PATH", "/override.pdf", 1);
  ::setenv("VELNO_QA_MAINTENANCE_SOURCE", "/override-set", 1);

  // With false, the lookup reads no process variables, so every answer comes from RealDialogs.
  OverridableDialogs release(std::make_unique<RealDialogs>(), test_override_environment(false));
  bool confirmed = false;
  release.show_message({}, [&](bool answer) { confirmed = answer; });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(release.save_file({}), std::filesystem::path("/escolhido.pdf"));
  EXPECT_EQ(release.pick_folder({"", FolderPurpose::restore_source}), std::filesystem::path("/pasta-escolhida"));

  // With true, the same process variables override RealDialogs for the message, the save path and
  // the restore source.
  OverridableDialogs qa(std::make_unique<RealDialogs>(), test_override_environment(true));
  qa.show_message({}, [&](bool answer) { confirmed = answer; });
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(qa.save_file({}), std::filesystem::path("/override.pdf"));
  EXPECT_EQ(qa.pick_folder({"", FolderPurpose::restore_source}), std::filesystem::path("/override-set"));

  // The variables are removed so later tests in the same process do not see them.
  for (const char* name : {"VELNO_QA_MESSAGE_ANSWER", "VELNO_QA_SAVE_PATH", "VELNO_QA_MAINTENANCE_SOURCE"}) {
    ::unsetenv(name);
  }
}

}  // namespace
}  // namespace velno::platform
