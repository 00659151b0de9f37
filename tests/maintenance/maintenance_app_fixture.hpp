// The maintenance commands as the page reaches them: the real dispatcher over a real data
// folder, with folder pickers that answer per role and an application handle that records the
// exits it is asked for. The installation can be "restarted": the states dropped, the start-up
// hook's restore applied, the database opened again.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/bridge_test_support.hpp"
#include "maintenance/apply_restore.hpp"
#include "maintenance/installation_fixture.hpp"
#include "maintenance/sha256.hpp"
#include "maintenance/session.hpp"

namespace velno::test {

inline constexpr auto kQaIdentifier = "com.velnodigital.vezivud.qa.testes";

class FolderDialogs final : public platform::NativeDialogs {
 public:
  std::optional<std::filesystem::path> source;       // restore-source picker; none: cancelled
  std::optional<std::filesystem::path> destination;  // backup-destination picker; none: cancelled
  std::vector<platform::FolderDialog> asked;
  void show_message(platform::MessageDialog, std::function<void(bool)> on_answer) override { on_answer(false); }
  std::optional<std::filesystem::path> save_file(const platform::SaveFileDialog&) override { return std::nullopt; }
  std::optional<std::filesystem::path> pick_folder(const platform::FolderDialog& dialog) override {
    asked.push_back(dialog);
    return dialog.purpose == platform::FolderPurpose::restore_source ? source : destination;
  }
};

class MaintenanceApp final : public bridge::AppHandle {
 public:
  void request_exit(int code) override { exits.push_back(code); }
  platform::NativeDialogs& dialogs() override { return dialogs_; }
  std::string_view identifier() const override { return kQaIdentifier; }
  std::string_view version() const override { return "1.0.2"; }
  FolderDialogs dialogs_;
  std::vector<int> exits;
};

class MaintenanceCommands : public ::testing::Test {
 protected:
  MaintenanceCommands() {
    std::filesystem::create_directories(data());
    std::filesystem::create_directories(destination());
    open();
  }
  std::filesystem::path data() const { return scratch_.path() / "dados"; }
  std::filesystem::path destination() const { return scratch_.path() / "destino"; }
  std::filesystem::path media() const { return data() / "inspection-media"; }

  // Registers the states as start-up does, on the data folder's database.
  void open() {
    auto opened = db::open_database(data() / "vezivud.sqlite3");
    ASSERT_TRUE(opened) << opened.error();
    bridge_ = std::make_unique<BridgeHarness>(std::function<void(bridge::CommandRegistry&)>{}, false);
    app::manage_states(bridge_->states(), std::move(*opened));
  }
  // Ends the "process" and starts it again: the restore hook, then the database.
  std::expected<bool, std::string> restart() {
    bridge_.reset();
    auto applied = maintenance::apply_pending_restore(data(), kQaIdentifier);
    open();
    return applied;
  }
  maintenance::Session& session() { return *bridge_->states().find<maintenance::Session>(); }

  std::string call(std::string_view command, const std::string& arguments = "") {
    return bridge_->call(command, arguments, bridge::CallContext{"main", bridge::CallOrigin::local, app_});
  }
  nlohmann::json value(std::string_view command, const std::string& arguments = "") {
    const std::string answer = call(command, arguments);
    EXPECT_TRUE(answer.starts_with("ok:")) << command << ": " << answer;
    return answer.starts_with("ok:") ? nlohmann::json::parse(answer.substr(3)) : nlohmann::json();
  }
  void exec(const std::string& sql) {
    auto guard = db::acquire_database(*bridge_->states().find<db::Database>());
    exec_sql(guard->connection(), sql);
  }
  // Every entry of the data folder with its bytes' digest; the "-shm" file is SQLite's shared
  // memory, which every reader touches, so only its presence counts.
  std::map<std::string, std::string> data_listing() {
    std::map<std::string, std::string> listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data())) {
      const bool content = entry.is_regular_file() && !entry.path().string().ends_with("-shm");
      listing[entry.path().string()] = content ? maintenance::sha256_hex(read_bytes(entry.path())) : "";
    }
    return listing;
  }

  ScratchFolder scratch_;
  std::shared_ptr<MaintenanceApp> app_ = std::make_shared<MaintenanceApp>();
  std::unique_ptr<BridgeHarness> bridge_;
};

}  // namespace velno::test
