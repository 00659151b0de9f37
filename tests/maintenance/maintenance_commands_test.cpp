// The maintenance commands through the real dispatcher on a real installation: the status, the
// local data check (which writes nothing), the complete backup with its folder choice, and the
// refusals while a restore is prepared.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/bridge_test_support.hpp"
#include "maintenance/backup_validation.hpp"
#include "maintenance/installation_fixture.hpp"
#include "maintenance/sha256.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kPendingJobs = "err:Existe uma restauração preparada. Cancele ou feche e reabra antes de continuar.";

class FolderDialogs final : public platform::NativeDialogs {
 public:
  std::optional<fs::path> answer;
  std::vector<platform::FolderDialog> asked;
  void show_message(platform::MessageDialog, std::function<void(bool)> on_answer) override { on_answer(false); }
  std::optional<fs::path> save_file(const platform::SaveFileDialog&) override { return std::nullopt; }
  std::optional<fs::path> pick_folder(const platform::FolderDialog& dialog) override {
    asked.push_back(dialog);
    return answer;
  }
};

class MaintenanceApp final : public bridge::AppHandle {
 public:
  void request_exit(int) override {}
  platform::NativeDialogs& dialogs() override { return dialogs_; }
  std::string_view identifier() const override { return "com.velnodigital.vezivud.qa.testes"; }
  std::string_view version() const override { return "1.0.2"; }
  FolderDialogs dialogs_;
};

class MaintenanceCommands : public ::testing::Test {
 protected:
  MaintenanceCommands() {
    fs::create_directories(data());
    fs::create_directories(destination());
    auto opened = db::open_database(data() / "vezivud.sqlite3");
    EXPECT_TRUE(opened) << opened.error();
    app::manage_states(bridge_.states(), std::move(*opened));
  }
  fs::path data() const { return scratch_.path() / "dados"; }
  fs::path destination() const { return scratch_.path() / "destino"; }
  std::string call(std::string_view command) {
    return bridge_.call(command, "", bridge::CallContext{"main", bridge::CallOrigin::local, app_});
  }
  nlohmann::json value(std::string_view command) {
    const std::string answer = call(command);
    EXPECT_TRUE(answer.starts_with("ok:")) << answer;
    return answer.starts_with("ok:") ? nlohmann::json::parse(answer.substr(3)) : nlohmann::json();
  }
  // Every entry of the data folder with its bytes' digest; the "-shm" file is SQLite's shared
  // memory, which every reader touches, so only its presence counts.
  std::map<std::string, std::string> data_listing() {
    std::map<std::string, std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(data())) {
      const bool content = entry.is_regular_file() && !entry.path().string().ends_with("-shm");
      listing[entry.path().string()] = content ? maintenance::sha256_hex(read_bytes(entry.path())) : "";
    }
    return listing;
  }

  ScratchFolder scratch_;
  std::shared_ptr<MaintenanceApp> app_ = std::make_shared<MaintenanceApp>();
  BridgeHarness bridge_{{}, false};
};

TEST_F(MaintenanceCommands, StatusAnswersItsKeysInOrder) {
  const std::string answer = call("maintenance_status");
  const auto status = nlohmann::json::parse(answer.substr(3));
  EXPECT_EQ(status["app_version"], "1.0.2");
  EXPECT_EQ(status["identifier"], "com.velnodigital.vezivud.qa.testes");
  EXPECT_EQ(status["database_path"], (data() / "vezivud.sqlite3").string());
  EXPECT_EQ(status["installation_id"].get<std::string>().size(), 36u);
  EXPECT_EQ(status["pending"], false);
  EXPECT_EQ(status["schema_version"], 17);
  EXPECT_EQ(status["sqlite_version"], sqlite3_libversion());
  std::vector<std::string> keys;
  for (const auto& [key, _] : status.items()) keys.push_back(key);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_LT(answer.find("app_version"), answer.find("database_path"));
}

TEST_F(MaintenanceCommands, LocalDataCheckReportsAndWritesNothing) {
  const auto before = data_listing();
  const std::string answer = call("check_local_data");
  ASSERT_TRUE(answer.starts_with("ok:{\"checked_at\":")) << answer;
  const auto report = nlohmann::json::parse(answer.substr(3));
  EXPECT_EQ(report["integrity"], "ok");
  EXPECT_EQ(report["foreign_key_violations"], 0);
  EXPECT_EQ(report["schema_version"], 17);
  EXPECT_EQ(report["media_bytes"], "0");
  EXPECT_EQ(report["media_files"], 0);
  EXPECT_EQ(report["referenced_photos"], 0);
  EXPECT_EQ(report["tables"]["app_maintenance"], 1);
  EXPECT_TRUE(report["tables"].contains("sqlite_sequence"));
  EXPECT_EQ(data_listing(), before);
}

TEST_F(MaintenanceCommands, BackupAsksForAFolderAndAnswersTheSummary) {
  app_->dialogs_.answer = std::nullopt;
  EXPECT_EQ(call("create_complete_backup"), "ok:null");
  ASSERT_EQ(app_->dialogs_.asked.size(), 1u);
  EXPECT_EQ(app_->dialogs_.asked[0].title, "Escolher pasta externa para o backup");
  EXPECT_TRUE(fs::is_empty(destination()));

  app_->dialogs_.answer = "relativa/pasta";
  EXPECT_EQ(call("create_complete_backup"), "err:Pasta local inválida.");

  app_->dialogs_.answer = destination();
  const std::string answer = call("create_complete_backup");
  ASSERT_TRUE(answer.starts_with("ok:{\"directory\":")) << answer;
  const auto summary = nlohmann::json::parse(answer.substr(3));
  const fs::path set = summary["directory"].get<std::string>();
  EXPECT_EQ(summary["manifest_sha256"], maintenance::sha256_hex(read_bytes(set / "manifesto.json")));
  EXPECT_EQ(summary["manifest"]["source_identifier"], "com.velnodigital.vezivud.qa.testes");
  EXPECT_EQ(summary["manifest"]["media"]["present"], false);
  EXPECT_TRUE(maintenance::read_selected_backup(set, "com.velnodigital.vezivud.qa.testes", scratch_.path()));
}

TEST_F(MaintenanceCommands, JobsRefuseWhileARestoreIsPreparedButTheStatusAnswers) {
  write_bytes(data() / ".velno-restore-pending.json", "{}");
  app_->dialogs_.answer = destination();
  EXPECT_EQ(call("check_local_data"), kPendingJobs);
  EXPECT_EQ(call("create_complete_backup"), kPendingJobs);
  EXPECT_EQ(value("maintenance_status")["pending"], true);
  EXPECT_TRUE(fs::is_empty(destination()));
}

}  // namespace
}  // namespace velno::test
