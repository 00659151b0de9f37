// Restores through the real dispatcher: a backup made by the application is selected, confirmed,
// prepared (a safety backup, a staging folder and the pending marker), cancelled or applied by
// a restart; the session's rules (typed word, token, 900 s, dialogs) and the refusals while a
// restore is pending.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "common/embedded_file.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/file_copy.hpp"
#include "maintenance/maintenance_app_fixture.hpp"
#include "maintenance/restore_files.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every maintenance job gives this same answer while a restore is prepared. The pending loop below
// checks it for check_local_data, create_complete_backup and select_restore_backup.
constexpr auto kRestorePrepared =
    "err:Existe uma restauração preparada. Cancele ou feche e reabra antes de continuar.";
// This is the answer when the token given to prepare does not match the live selection, or when
// the selection is older than 900 s on the session clock.
constexpr auto kExpired = "err:A seleção expirou. Valide o backup novamente.";
// This is the answer when the session holds no selection at all, for example after a wrong token
// discarded it or after a cancelled source dialog.
constexpr auto kNoSelection = "err:Selecione e valide o backup novamente.";

// Points the system's temporary folder (TMPDIR) at `folder` while it lives.
class ScopedTemporaryFolder {
 public:
  // Any TMPDIR already set is kept before the override, so the destructor can put back the exact
  // value. The third argument 1 makes setenv overwrite whatever was there.
  explicit ScopedTemporaryFolder(const fs::path& folder) {
    if (const char* value = std::getenv("TMPDIR")) saved_ = value;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  // Puts back the saved value, or removes TMPDIR when none was set, so tests that run later see
  // the environment as it was.
  ~ScopedTemporaryFolder() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Stays empty when TMPDIR was unset at construction. This keeps "unset" apart from "set to an
  // empty string" when the value is put back.
  std::optional<std::string> saved_;
};

// Drives the restore commands through the dispatcher of MaintenanceCommands. Each test gets a
// safety folder under its scratch folder, and the safety dialog answers with that folder.
class RestoreCommands : public MaintenanceCommands {
 protected:
  // The folder is created up front because prepare answers the destination dialog with it, and
  // later checks count or test its entries.
  RestoreCommands() { fs::create_directories(safety()); }
  fs::path safety() const { return scratch_.path() / "seguranca"; }
  // The safety dialog answers with this path in prepare. The cross-disk test reassigns it to a
  // folder on the sets' file system before preparing.
  fs::path safety_destination = safety();

  // A complete backup made through the command into `folder`; answers its folder.
  fs::path backup(const fs::path& folder) {
    // create_complete_backup asks the destination dialog for its folder, so the answer is set
    // first. The returned directory is the new set created inside that folder.
    app_->dialogs_.destination = folder;
    return value("create_complete_backup")["directory"].get<std::string>();
  }
  fs::path backup() { return backup(destination()); }
  // Selects `set` through the command; answers the selection object.
  nlohmann::json select(const fs::path& set) {
    // The source dialog answers with `set`, which select_restore_backup then validates before it
    // hands out a selection token.
    app_->dialogs_.source = set;
    return value("select_restore_backup");
  }
  // Sends the three-field input record. By default it gives the exact confirmation word and
  // refuses a set of another installation. The safety dialog is pointed at safety_destination on
  // each call because a test may have reset it.
  std::string prepare(const std::string& token, const std::string& confirmation = "RESTAURAR", bool other = false) {
    app_->dialogs_.destination = safety_destination;
    const nlohmann::json input = {{"input",
                                   {{"selection_token", token},
                                    {"confirmation", confirmation},
                                    {"allow_other_installation", other}}}};
    // Gives back the raw "ok:"/"err:" answer, so refusals can be compared sentence by sentence.
    return call("prepare_restore_backup", input.dump());
  }
  // A restart applies the prepared restore of a set holding customer Maria and photo A only.
  void restart_restores_the_set() {
    // restart() answers a value that can hold an error. It must first hold, and then be true,
    // meaning that a pending restore was applied.
    const auto applied = restart();
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_TRUE(*applied);
    // The customer inserted after the backup is gone, and only the set's own row remains.
    EXPECT_EQ(customers(), "Maria");
    // Photo A was in the set and is back in the media folder. Photo B was added after the backup,
    // so the restore must remove it.
    EXPECT_TRUE(fs::exists(media() / (std::string(kPhotoA) + ".jpg")));
    EXPECT_FALSE(fs::exists(media() / (std::string(kPhotoB) + ".jpg")));
  }
  // Looks only at the direct entries of the data folder. It is used to count archived markers and
  // leftover staging folders, whose full names hold a generated token.
  std::vector<fs::path> entries_named(const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(data())) {
      if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
  }
  // Gives the customer names sorted and joined by commas. An empty table gives "", because
  // group_concat yields NULL and the callback turns it into an empty string.
  std::string customers() {
    // The database is looked up through the bridge on every call, since a restart replaces the
    // bridge and its state.
    auto guard = db::acquire_database(*bridge_->states().find<db::Database>());
    std::string names;
    sqlite3_exec(
        guard->connection(), "SELECT group_concat(name, ',') FROM (SELECT name FROM customers ORDER BY name)",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          // Returning 0 lets sqlite3_exec finish normally. The aggregate query yields one row, so
          // the callback runs once.
          return 0;
        },
        &names, nullptr);
    return names;
  }
};

// Follows the full path. A set is made with photo A, then changes are made after it. The set is
// selected and prepared, work is refused while pending, the app closes, a restart applies the set,
// and leftover files and a later start are checked.
TEST_F(RestoreCommands, ABackupMadeByTheApplicationRestoresThroughTheCommandsAndARestart) {
  insert_photo(db::acquire_database(*bridge_->states().find<db::Database>())->connection(), media(), kPhotoA);
  const fs::path set = backup();
  // This row and photo B are changes made after the backup, which the restore must undo.
  exec("INSERT INTO customers (id, name) VALUES ('c2', 'Depois do backup')");
  insert_photo(db::acquire_database(*bridge_->states().find<db::Database>())->connection(), media(), kPhotoB);
  // Kept so that both the manifest and the status after the restore can be compared with the
  // installation's own identity.
  const std::string installation = value("maintenance_status")["installation_id"];

  const nlohmann::json selection = select(set);
  std::vector<std::string> keys;
  // nlohmann::json objects iterate in key order, so the expected list is alphabetical. It proves
  // that the selection carries exactly these four fields.
  for (const auto& [key, _] : selection.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"directory", "manifest", "other_installation", "selection_token"}));
  EXPECT_EQ(selection["directory"], set.string());
  EXPECT_EQ(selection["other_installation"], false);
  EXPECT_EQ(selection["manifest"]["installation_id"], installation);
  // The last dialog asked is the source dialog of the select command, identified by its title.
  EXPECT_EQ(app_->dialogs_.asked.back().title, "Selecionar backup completo do VELNO Vezivud");

  const std::string prepared = prepare(selection["selection_token"]);
  // A successful preparation answers "ok:" followed by a JSON status whose first key is the token;
  // substr(3) below drops the prefix.
  ASSERT_TRUE(prepared.starts_with("ok:{\"token\":")) << prepared;
  const auto status = nlohmann::json::parse(prepared.substr(3));
  EXPECT_EQ(status["source_date"], selection["manifest"]["created_at"]);
  // Both schemas are 17 because this application made the set itself, so no migration is needed.
  EXPECT_EQ(status["source_schema"], 17);
  EXPECT_EQ(status["target_schema"], 17);
  // The safety backup is a complete set with its own manifest. It lies directly in the chosen
  // safety folder, compared through canonical so that links in the scratch path do not matter.
  EXPECT_TRUE(fs::exists(fs::path(status["safety_backup"].get<std::string>()) / "manifesto.json"));
  EXPECT_EQ(fs::path(status["safety_backup"].get<std::string>()).parent_path(), fs::canonical(safety()));
  const std::string token = status["token"];
  // The pending marker in the data folder holds the same bytes as the plan kept inside the staging
  // folder named after the token.
  EXPECT_EQ(read_bytes(data() / ".velno-restore-pending.json"),
            read_bytes(data() / (".maintenance-" + token) / "restore-plan.json"));

  // Pending: the status answers, the jobs and the data commands refuse, the live data stay.
  EXPECT_EQ(value("maintenance_status")["pending"], true);
  // Each job gets the same pending refusal, including a new selection.
  for (const char* job : {"check_local_data", "create_complete_backup", "select_restore_backup"}) {
    EXPECT_EQ(call(job), kRestorePrepared) << job;
  }
  // Data commands are refused with their own sentence, while the live database keeps the
  // post-backup row, as the next check shows.
  EXPECT_EQ(call("list_employees"),
            "err:Restauração preparada. Cancele a preparação ou feche e reabra o aplicativo antes de trabalhar.");
  EXPECT_EQ(customers(), "Depois do backup,Maria");

  // Closing for recovery answers null and asks the application to exit exactly once, with code 0.
  EXPECT_EQ(call("close_for_recovery"), "ok:null");
  EXPECT_EQ(app_->exits, std::vector<int>{0});
  restart_restores_the_set();
  // A failed ASSERT inside restart_restores_the_set only leaves the helper, so HasFatalFailure is
  // checked to stop here too.
  if (HasFatalFailure()) return;
  // The copies the restore kept in the data folder went with their use.
  EXPECT_FALSE(fs::exists(data() / (".media-before-" + token)));
  EXPECT_FALSE(fs::exists(data() / (".maintenance-" + token)));
  EXPECT_TRUE(fs::exists(data() / (".restore-complete-" + token + ".json")));
  EXPECT_EQ(entries_named(".restore-applied-").size(), 1u);
  EXPECT_FALSE(fs::exists(data() / ".velno-restore-pending.json"));
  const auto status_after = value("maintenance_status");
  EXPECT_EQ(status_after["pending"], false);
  EXPECT_EQ(status_after["installation_id"], installation);
  EXPECT_TRUE(call("list_employees").starts_with("ok:"));

  // Every later start finds the restore complete and touches nothing.
  exec("INSERT INTO customers (id, name) VALUES ('c3', 'Depois da restauração')");
  // The bridge is closed so that apply_pending_restore runs on the data folder as at a cold start.
  bridge_.reset();
  const auto before = data_listing();
  // false means nothing was applied. The identical listings show that no file in the data folder
  // was created, removed or changed.
  EXPECT_EQ(maintenance::apply_pending_restore(data(), kQaIdentifier), false);
  EXPECT_EQ(data_listing(), before);
  // Reopens the bridge for the final read. The new row is still next to the restored one.
  open();
  EXPECT_EQ(customers(), "Depois da restauração,Maria");
}

// Checks the typed word, a cancelled safety dialog, a wrong token, and the 900 s limit measured on
// the session clock.
TEST_F(RestoreCommands, OnlyTheExactWordAndALiveTokenPrepare) {
  const fs::path set = backup();
  std::string token = select(set)["selection_token"];
  // Lowercase, a leading or trailing space, and an empty string are each refused, so only the
  // exact word passes.
  for (const char* typed : {"restaurar", " RESTAURAR", "RESTAURAR ", ""}) {
    EXPECT_EQ(prepare(token, typed), "err:Digite RESTAURAR para confirmar a substituição do conjunto ativo.") << typed;
  }
  // A cancelled safety-folder dialog answers null and keeps the selection.
  app_->dialogs_.asked.clear();
  const nlohmann::json input = {{"input", {{"selection_token", token}, {"confirmation", "RESTAURAR"},
                                           {"allow_other_installation", false}}}};
  // A destination with no value makes the safety dialog behave as if it were cancelled.
  app_->dialogs_.destination.reset();
  // The cancel answers null rather than an error. The first dialog asked is the safety folder
  // dialog, and the selection survives for the token checks below.
  EXPECT_EQ(call("prepare_restore_backup", input.dump()), "ok:null");
  EXPECT_EQ(app_->dialogs_.asked.at(0).title, "Escolher pasta externa para o backup");

  // A wrong token discards the selection: the right one is then too late.
  EXPECT_EQ(prepare("00000000-0000-4000-8000-000000000000"), kExpired);
  EXPECT_EQ(prepare(token), kNoSelection);

  // 900 s after the selection still passes the clock; 1 ms more does not.
  const auto start = std::chrono::steady_clock::now();
  // Each case gives how long after the selection the prepare call runs, and whether that age is
  // still accepted.
  struct Cases { std::chrono::nanoseconds age; bool accepted; };
  for (const auto& [age, accepted] : {Cases{900s, true}, Cases{900s + 1ms, false}}) {
    // The clock is pinned at `start` during selection, so the selection is timed from it.
    session().now = [&] { return start; };
    token = select(set)["selection_token"];
    // `age` is captured by value, so the clock answers start plus this case's age until it is set
    // again. At 900 s that passes; at 900 s + 1 ms it does not.
    session().now = [&, age] { return start + age; };
    const std::string answer = prepare(token, "RESTAURAR", false);
    if (accepted) {
      EXPECT_TRUE(answer.starts_with("ok:{")) << answer;
      // The accepted preparation is cancelled so that the next select is not refused as pending.
      EXPECT_EQ(call("cancel_restore_preparation"), "ok:null");
    } else {
      EXPECT_EQ(answer, kExpired);
    }
  }
  // The expired case discarded the selection, so none remains at the end.
  EXPECT_FALSE(session().selection.has_value());
}

TEST_F(RestoreCommands, ACancelledSourceDialogLeavesNoSelectionAndABackupLeavesItUsable) {
  const fs::path set = backup();
  const std::string token = select(set)["selection_token"];
  // This second backup runs between selection and preparation and must leave the selection in
  // place.
  backup();  // a backup between selection and preparation does not touch the selection
  ASSERT_TRUE(session().selection.has_value());
  // With no source answer, the next select sees a cancelled dialog.
  app_->dialogs_.source.reset();
  // The cancel answers null, yet it drops the earlier selection, so its token then finds none.
  EXPECT_EQ(call("select_restore_backup"), "ok:null");
  EXPECT_EQ(prepare(token), kNoSelection);
}

// Malformed input is refused by argument decoding, before any dialog is asked. The checks use
// placeholder tokens, and a valid one at the end.
TEST_F(RestoreCommands, ConfirmRestoreIsDecodedStrictlyBeforeAnyDialog) {
  const fs::path set = backup();
  const std::string token = select(set)["selection_token"];
  app_->dialogs_.asked.clear();
  // The cases are an undeclared key, a missing key, a string where a boolean is required, and a
  // null token. Each gets the invalid-args prefix for the `input` argument.
  for (const std::string input :
       {R"({"selection_token":"t","confirmation":"RESTAURAR","allow_other_installation":false,"x":1})",
        R"({"selection_token":"t","confirmation":"RESTAURAR"})",
        R"({"selection_token":"t","confirmation":"RESTAURAR","allow_other_installation":"true"})",
        R"({"selection_token":null,"confirmation":"RESTAURAR","allow_other_installation":false})"}) {
    const std::string answer = call("prepare_restore_backup", R"({"input":)" + input + "}");
    EXPECT_TRUE(answer.starts_with("err:invalid args `input` for command `prepare_restore_backup`")) << answer;
  }
  // A repeated key is refused even when its last value would be valid.
  EXPECT_EQ(call("prepare_restore_backup",
                 R"({"input":{"selection_token":")" + token +
                     R"(","confirmation":"x","confirmation":"RESTAURAR","allow_other_installation":false}})"),
            "err:invalid args `input` for command `prepare_restore_backup`: duplicate field `confirmation`");
  // A call with no `input` at all is refused too.
  EXPECT_TRUE(call("prepare_restore_backup", "{}").starts_with("err:"));
  // `asked` was cleared above, so an empty list proves that none of these calls reached a dialog.
  EXPECT_TRUE(app_->dialogs_.asked.empty());
  // The array form of the record is the same record.
  const std::string answer =
      call("prepare_restore_backup", R"({"input":[")" + token + R"(","RESTAURAR",false]})");
  EXPECT_TRUE(answer.starts_with("ok:{\"token\":")) << answer;
}

TEST_F(RestoreCommands, CancellingRestoresNormalWorkRemovesTheStagingAndKeepsTheSafetySet) {
  const fs::path set = backup();
  const std::string answer = prepare(select(set)["selection_token"]);
  ASSERT_TRUE(answer.starts_with("ok:")) << answer;
  const std::string token = nlohmann::json::parse(answer.substr(3))["token"];
  // While pending, a call without input is refused by decoding with the missing-key message, not
  // with the pending sentence.
  EXPECT_EQ(call("prepare_restore_backup"), "err:invalid args `input` for command `prepare_restore_backup`: "
                                            "command prepare_restore_backup missing required key input");
  // Cancelling archives the marker as one .restore-cancelled- entry and removes every staging
  // folder. The safety set stays as the only entry of the safety folder.
  EXPECT_EQ(call("cancel_restore_preparation"), "ok:null");
  EXPECT_EQ(entries_named(".restore-cancelled-").size(), 1u);
  EXPECT_FALSE(fs::exists(data() / (".maintenance-" + token)));
  EXPECT_EQ(entries_named(".maintenance-").size(), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(safety()), fs::directory_iterator()), 1);
  EXPECT_EQ(value("maintenance_status")["pending"], false);
  EXPECT_TRUE(call("list_employees").starts_with("ok:"));
  EXPECT_TRUE(call("check_local_data").starts_with("ok:"));

  // Nothing left to cancel or to close for.
  EXPECT_TRUE(call("cancel_restore_preparation").starts_with("err:Falha de armazenamento: "));
  // Closing is refused without a preparation, and no exit is requested.
  EXPECT_EQ(call("close_for_recovery"), "err:Não há restauração preparada.");
  EXPECT_TRUE(app_->exits.empty());
  // A start without a marker finds nothing to apply.
  EXPECT_EQ(restart(), false);
}

TEST_F(RestoreCommands, ASetOfAnotherInstallationIsRefusedBeforeAnyWriteUnlessConfirmed) {
  const std::string own = value("maintenance_status")["installation_id"];
  // Another installation (its own installation_id) and a set of it.
  ScratchFolder other;
  {
    fs::create_directories(other.path() / "dados");
    auto opened = db::open_database(other.path() / "dados" / "vezivud.sqlite3");
    ASSERT_TRUE(opened);
    auto guard = db::acquire_database(*opened);
    fs::create_directories(other.path() / "destino");
    // The set is made through the library function rather than the command, so the fixture's
    // destination dialog is not involved. The source dialog is then pointed at the new set.
    const auto summary = maintenance::create_complete_backup(
        *guard, other.path() / "destino", maintenance::BackupOrigin{kQaIdentifier, "1.0.2", std::nullopt});
    ASSERT_TRUE(summary) << summary.error();
    app_->dialogs_.source = summary->directory;
  }
  const auto selection = value("select_restore_backup");
  EXPECT_EQ(selection["other_installation"], true);
  // Taken before the refused prepare. The refusal must come before any write, including the safety
  // backup, which the empty safety folder confirms.
  const auto before = data_listing();
  EXPECT_EQ(prepare(selection["selection_token"]),
            "err:O backup pertence a outra instalação. Confirme explicitamente a origem antes de preparar.");
  EXPECT_EQ(data_listing(), before);
  EXPECT_TRUE(fs::is_empty(safety()));

  // With allow_other_installation true, the same selection prepares.
  const std::string answer = prepare(selection["selection_token"], "RESTAURAR", true);
  ASSERT_TRUE(answer.starts_with("ok:")) << answer;
  const std::string token = nlohmann::json::parse(answer.substr(3))["token"];
  // The staged database is re-stamped with this installation's id and the preparation token, not
  // the other installation's identity.
  const auto staged = maintenance::open_database_read_only(data() / (".maintenance-" + token) / "vezivud.sqlite3");
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_EQ(*maintenance::read_maintenance_identity(staged->get()), (maintenance::MaintenanceIdentity{own, token}));
}

TEST_F(RestoreCommands, ASetOfAnOlderSchemaIsMigratedInTheStagingFolder) {
  ScratchFolder older;
  fs::create_directories(older.path() / "destino");
  fs::create_directories(older.path() / "dados");
  {
    const auto scripts = embedded::migrations();
    // Only the first 16 embedded migrations run, so the set has schema 16, one behind the
    // application's 17.
    auto opened = db::open_database(older.path() / "dados" / "vezivud.sqlite3", scripts.first(16));
    ASSERT_TRUE(opened) << opened.error();
    auto guard = db::acquire_database(*opened);
    const auto summary = maintenance::create_complete_backup(
        *guard, older.path() / "destino", maintenance::BackupOrigin{kQaIdentifier, "1.0.1", std::nullopt});
    ASSERT_TRUE(summary) << summary.error();
    app_->dialogs_.source = summary->directory;
  }
  const auto selection = value("select_restore_backup");
  EXPECT_EQ(selection["manifest"]["state"]["schema_version"], 16);
  // true is needed because the set comes from a separate database with its own installation
  // identity.
  const std::string answer = prepare(selection["selection_token"], "RESTAURAR", true);
  ASSERT_TRUE(answer.starts_with("ok:")) << answer;
  const auto status = nlohmann::json::parse(answer.substr(3));
  EXPECT_EQ(status["source_schema"], 16);
  EXPECT_EQ(status["target_schema"], 17);
  // The pending plan records schema 17 for the staged result, so the migration happened in the
  // staging folder before the restart.
  const auto plan = maintenance::read_restore_plan_file(data() / ".velno-restore-pending.json");
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->after.schema_version, 17);
  // The set holds no photos, so the plan has no after-media and no inspection-media folder is
  // staged.
  EXPECT_FALSE(plan->after_media.present);
  EXPECT_FALSE(fs::exists(data() / (".maintenance-" + plan->token) / "inspection-media"));
  const auto applied = restart();
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_TRUE(*applied);
  EXPECT_EQ(value("maintenance_status")["pending"], false);
}

TEST_F(RestoreCommands, ATemporaryFolderTooSmallForThePhotosRefusesTheSelectionAndKeepsNothing) {
  insert_photo(db::acquire_database(*bridge_->states().find<db::Database>())->connection(), media(), kPhotoA);
  const fs::path set = backup();
  const fs::path temporary = scratch_.path() / "tmp";
  fs::create_directories(temporary);
  // TMPDIR points at an empty folder, so anything the validation leaves behind can be seen.
  const ScopedTemporaryFolder tmpdir(temporary);
  // While `full` lives, copies go through disk_full. The expected answer is the out-of-space
  // storage failure (os error 28).
  const maintenance::ScopedCopyRangeCall full(disk_full);
  app_->dialogs_.source = set;
  const std::string answer = call("select_restore_backup");
  // The failure names the validation folder created under the redirected temporary folder.
  EXPECT_TRUE(answer.starts_with("err:Falha de armazenamento: Espaço em disco insuficiente (os error 28): " +
                                 temporary.string() + "/velno-validacao-"))
      << answer;
  // The validation folder is removed after the failure, and no selection is kept.
  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_FALSE(session().selection.has_value());
}

TEST_F(RestoreCommands, APreparationThatFailsLeavesNoStagingFolder) {
  insert_photo(db::acquire_database(*bridge_->states().find<db::Database>())->connection(), media(), kPhotoA);
  const std::string token = select(backup())["selection_token"];
  // Full under the data folder only: the safety backup is made, the staged copies are not.
  full_disk_part = "/.maintenance-";
  const maintenance::ScopedCopyRangeCall full(disk_full_there);
  const std::string answer = prepare(token);
  EXPECT_TRUE(answer.starts_with("err:Falha de armazenamento: Espaço em disco insuficiente (os error 28): " +
                                 data().string() + "/.maintenance-"))
      << answer;
  // No staging folder and no pending marker remain, so normal data commands still answer.
  EXPECT_TRUE(entries_named(".maintenance-").empty());
  EXPECT_FALSE(fs::exists(data() / ".velno-restore-pending.json"));
  EXPECT_TRUE(call("list_employees").starts_with("ok:"));
}

// Where the sets and the system's temporary folder lie: on the data folder's file system, or on
// another one (/dev/shm, the tmpfs of Linux), between which the kernel refuses its own copy.
struct Disks {
  // The row's name, also used as the test name suffix.
  const char* name;
  // Places the backup and safety folders on /dev/shm.
  bool sets_elsewhere;
  // Places TMPDIR, where validation works, on /dev/shm.
  bool temporary_elsewhere;
};

class RestoresAcrossDisks : public RestoreCommands, public ::testing::WithParamInterface<Disks> {
 protected:
  void SetUp() override {
    // The same-file-system row needs no second file system and never fills elsewhere_.
    if (!GetParam().sets_elsewhere && !GetParam().temporary_elsewhere) return;
    struct stat shm {}, own {};
    // A row that needs another file system is skipped when /dev/shm is missing or not writable.
    if (::access("/dev/shm", W_OK) != 0 || ::stat("/dev/shm", &shm) != 0) {
      GTEST_SKIP() << "/dev/shm is not writable here: no second file system to try";
    }
    ::stat(scratch_.path().c_str(), &own);
    if (shm.st_dev == own.st_dev) GTEST_SKIP() << "/dev/shm is on the data folder's own file system here";
    // Holds a scratch folder built from /dev/shm, for the folders that a row places elsewhere.
    elsewhere_.emplace(fs::path("/dev/shm"));
  }
  // A folder for `name` on the row's file system.
  fs::path folder(const char* name, bool elsewhere) {
    // elsewhere_ is dereferenced only when a row asks for it, and such rows either filled it in
    // SetUp or were skipped.
    const fs::path path = (elsewhere ? elsewhere_->path() : scratch_.path()) / name;
    fs::create_directories(path);
    return path;
  }
  std::optional<ScratchFolder> elsewhere_;
};

TEST_P(RestoresAcrossDisks, ABackupWithPhotosIsMadeSelectedAndRestoredFromThere) {
  const Disks disks = GetParam();
  const fs::path temporary = folder("tmp", disks.temporary_elsewhere);
  const ScopedTemporaryFolder tmpdir(temporary);
  insert_photo(db::acquire_database(*bridge_->states().find<db::Database>())->connection(), media(), kPhotoA);
  const fs::path set = backup(folder("backups", disks.sets_elsewhere));
  EXPECT_TRUE(fs::exists(set / "manifesto.json"));
  exec("INSERT INTO customers (id, name) VALUES ('c2', 'Depois do backup')");
  insert_photo(db::acquire_database(*bridge_->states().find<db::Database>())->connection(), media(), kPhotoB);

  const nlohmann::json selection = select(set);
  ASSERT_TRUE(selection.contains("selection_token"));
  // Validation of the set, which holds photo A, leaves the redirected temporary folder empty.
  EXPECT_TRUE(fs::is_empty(temporary)) << "the isolated validation leaves nothing behind";
  // The safety backup goes to the same file system as the sets.
  safety_destination = folder("seguranca", disks.sets_elsewhere);
  const std::string prepared = prepare(selection["selection_token"]);
  ASSERT_TRUE(prepared.starts_with("ok:")) << prepared;
  restart_restores_the_set();
}

// Each row's name becomes the test's parameter suffix.
INSTANTIATE_TEST_SUITE_P(Destinations, RestoresAcrossDisks,
                         ::testing::Values(Disks{"SameFileSystem", false, false},
                                           Disks{"SetsOnAnotherFileSystem", true, false},
                                           Disks{"SetsAndTemporaryFolderOnAnotherFileSystem", true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velno::test
