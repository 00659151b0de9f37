// The maintenance commands through the real dispatcher on a real installation: the status, the
// local data check (which writes nothing), the complete backup with its folder choice, and the
// refusals while a restore is prepared.
#include <gtest/gtest.h>

#include "maintenance/backup_validation.hpp"
#include "maintenance/maintenance_app_fixture.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;

// The complete answer, "err:" prefix included, that each job command gives while a restore marker
// sits in the data folder; it is compared byte for byte, so a change to the message text must be
// made here too.
constexpr auto kPendingJobs = "err:Existe uma restauração preparada. Cancele ou feche e reabra antes de continuar.";

TEST_F(MaintenanceCommands, StatusAnswersItsKeysInOrder) {
  // call returns the raw answer; substr(3) drops the three-character "ok:" prefix, and the parse
  // takes for granted that the prefix was there.
  const std::string answer = call("maintenance_status");
  const auto status = nlohmann::json::parse(answer.substr(3));
  EXPECT_EQ(status["app_version"], "1.0.2");
  EXPECT_EQ(status["identifier"], "com.velnodigital.vezivud.qa.testes");
  EXPECT_EQ(status["database_path"], (data() / "vezivud.sqlite3").string());
  // Only the length is checked, because the identifier is generated: 36 characters is the
  // hyphenated 8-4-4-4-12 form.
  EXPECT_EQ(status["installation_id"].get<std::string>().size(), 36u);
  EXPECT_EQ(status["pending"], false);
  EXPECT_EQ(status["schema_version"], 17);
  EXPECT_EQ(status["sqlite_version"], sqlite3_libversion());
  std::vector<std::string> keys;
  for (const auto& [key, _] : status.items()) keys.push_back(key);
  // nlohmann::json's default object keeps its keys in a std::map, so items() comes out sorted
  // whatever order the answer used; the find comparison on the raw text is what checks the order
  // on the wire.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_LT(answer.find("app_version"), answer.find("database_path"));
}

TEST_F(MaintenanceCommands, LocalDataCheckReportsAndWritesNothing) {
  // The snapshot holds a digest for every file except "-shm", so any write to the database, its
  // journal or the media shows up as a changed digest or a new entry.
  const auto before = data_listing();
  const std::string answer = call("check_local_data");
  ASSERT_TRUE(answer.starts_with("ok:{\"checked_at\":")) << answer;
  const auto report = nlohmann::json::parse(answer.substr(3));
  EXPECT_EQ(report["integrity"], "ok");
  EXPECT_EQ(report["foreign_key_violations"], 0);
  EXPECT_EQ(report["schema_version"], 17);
  // The byte total comes back as a JSON string, not as a number, so it is compared as text.
  EXPECT_EQ(report["media_bytes"], "0");
  EXPECT_EQ(report["media_files"], 0);
  EXPECT_EQ(report["referenced_photos"], 0);
  // Even in a fresh installation with no photos, app_maintenance holds one row.
  EXPECT_EQ(report["tables"]["app_maintenance"], 1);
  EXPECT_TRUE(report["tables"].contains("sqlite_sequence"));
  EXPECT_EQ(data_listing(), before);
}

TEST_F(MaintenanceCommands, BackupAsksForAFolderAndAnswersTheSummary) {
  // No path stands for a cancelled picker: the command answers "ok:null" and writes nothing. asked
  // records each opening, so its size counts the pickers shown.
  app_->dialogs_.destination = std::nullopt;
  EXPECT_EQ(call("create_complete_backup"), "ok:null");
  ASSERT_EQ(app_->dialogs_.asked.size(), 1u);
  EXPECT_EQ(app_->dialogs_.asked[0].title, "Escolher pasta externa para o backup");
  EXPECT_TRUE(fs::is_empty(destination()));

  // A relative path from the picker is refused before anything is written.
  app_->dialogs_.destination = "relativa/pasta";
  EXPECT_EQ(call("create_complete_backup"), "err:Pasta local inválida.");

  app_->dialogs_.destination = destination();
  const std::string answer = call("create_complete_backup");
  ASSERT_TRUE(answer.starts_with("ok:{\"directory\":")) << answer;
  const auto summary = nlohmann::json::parse(answer.substr(3));
  const fs::path set = summary["directory"].get<std::string>();
  // The summary's digest must match the manifest bytes on disk, which ties the answer to the file
  // actually written.
  EXPECT_EQ(summary["manifest_sha256"], maintenance::sha256_hex(read_bytes(set / "manifesto.json")));
  EXPECT_EQ(summary["manifest"]["source_identifier"], "com.velnodigital.vezivud.qa.testes");
  EXPECT_EQ(summary["manifest"]["media"]["present"], false);
  // The set just written must also pass read_selected_backup under the same identifier.
  EXPECT_TRUE(maintenance::read_selected_backup(set, "com.velnodigital.vezivud.qa.testes", scratch_.path()));
}

TEST_F(MaintenanceCommands, JobsRefuseWhileARestoreIsPreparedButTheStatusAnswers) {
  // Only the marker's presence counts; its "{}" content carries nothing.
  write_bytes(data() / ".velno-restore-pending.json", "{}");
  app_->dialogs_.destination = destination();
  EXPECT_EQ(call("check_local_data"), kPendingJobs);
  EXPECT_EQ(call("create_complete_backup"), kPendingJobs);
  // value() expects "ok:", so this checks that the status still answers while both jobs refuse.
  EXPECT_EQ(value("maintenance_status")["pending"], true);
  // The refused backup left nothing in the destination, even though a valid folder was available.
  EXPECT_TRUE(fs::is_empty(destination()));
}

}  // namespace
}  // namespace velno::test
