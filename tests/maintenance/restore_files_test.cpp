// The files of a prepared restore: recovery identifiers, the plan's exact text and strict
// reading (sizes, keys, truncations), writers that never overwrite nor leave a torn file, the
// completion test, the marker's archiving and the identity pair.
#include <gtest/gtest.h>

#include "maintenance/installation_fixture.hpp"
#include "maintenance/restore_files.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using maintenance::RestorePlan;

// A canonical identifier: lowercase and hyphenated 8-4-4-4-12, 36 characters.
constexpr auto kToken = "9f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f";
constexpr auto kInstallation = "3c4d5e6f-7a8b-4c9d-8e0f-1a2b3c4d5e6f";
constexpr auto kPlanIdentifier = "com.velnodigital.vezivud";
// A single sentence that many strict-reading failures below share.
constexpr auto kInvalid = "Plano de recuperação inválido. Preserve a pasta de dados e solicite suporte.";

// Fills every field of a plan: one table, after equal to before, and present after-media with one
// file. It serves as the round-trip reference and as the source text for the strict-reading cases.
RestorePlan sample_plan() {
  RestorePlan plan;
  plan.format_version = 1;
  plan.token = kToken;
  plan.identifier = kPlanIdentifier;
  plan.installation_id = kInstallation;
  plan.created_at = "2026-03-02T12:00:00.5+00:00";
  plan.safety_backup = "/mnt/externo/VELNO-Backup-20260302-090000-x";
  // 64 characters, the length of a hex SHA-256 digest.
  plan.safety_manifest_sha256 = std::string(64, 'a');
  plan.before.schema_version = 17;
  plan.before.schema_sha256 = std::string(64, 'b');
  plan.before.tables["customers"] = {{"id", "name"}, 2, std::string(64, 'c')};
  plan.after = plan.before;
  // The after-media is present, with an empty second member and one file entry, while before_media
  // keeps its defaults, written as not present.
  plan.after_media = {true, {}, {{"x.jpg", 3, std::string(64, 'd')}}};
  plan.staged_database = {"vezivud.sqlite3", 4096, std::string(64, 'e')};
  return plan;
}

// Sorted names make the comparisons independent of the directory's iteration order.
std::vector<fs::path> listing(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
  std::sort(found.begin(), found.end());
  return found;
}

TEST(RecoveryIdentifier, OnlyTheCanonicalFormIsAccepted) {
  EXPECT_TRUE(maintenance::check_recovery_identifier(kToken));
  // Uppercase, braces, the urn prefix and the form without hyphens are all readable identifiers,
  // but they are refused as not canonical.
  for (const std::string text : {"9F1C2D3E-4B5A-4C6D-8E7F-0A1B2C3D4E5F", "{9f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f}",
                                 "urn:uuid:9f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f", "9f1c2d3e4b5a4c6d8e7f0a1b2c3d4e5f"}) {
    EXPECT_EQ(maintenance::check_recovery_identifier(text).error(), "Identificador de recuperação não canônico.")
        << text;
  }
  // Empty, short, path-like and non-hex text is refused as invalid, and no staging path is built
  // from it. So such text can never name a folder under the data folder.
  for (const std::string text : {"", "abc", "../etc", "9f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5g"}) {
    EXPECT_EQ(maintenance::check_recovery_identifier(text).error(), "Identificador de recuperação inválido.") << text;
    EXPECT_FALSE(maintenance::staging_folder_path("/dados", text));
  }
  EXPECT_EQ(*maintenance::staging_folder_path("/dados", kToken), fs::path("/dados") / (".maintenance-" + std::string(kToken)));
  EXPECT_EQ(*maintenance::completion_record_path("/dados", kToken),
            fs::path("/dados") / (".restore-complete-" + std::string(kToken) + ".json"));
}

TEST(RestorePlanFile, IsWrittenInTheManifestLayoutAndReadBackEqual) {
  ScratchFolder scratch;
  const fs::path path = scratch.path() / "restore-plan.json";
  ASSERT_TRUE(maintenance::write_restore_plan_file(path, sample_plan()));
  const std::string text = read_bytes(path);
  // The writer uses a two-space indent and puts format_version and then token first.
  EXPECT_TRUE(text.starts_with("{\n  \"format_version\": 1,\n  \"token\": \"" + std::string(kToken) + "\",\n"));
  // A plan without a previous token writes it explicitly as null.
  EXPECT_NE(text.find("\n  \"previous_token\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"before_media\": {\n    \"present\": false,\n    \"directories\": [],\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n  }\n}"));
  EXPECT_EQ(*maintenance::read_restore_plan_file(path), sample_plan());
  // Writing goes through no temporary file that survives; the folder holds only the plan.
  EXPECT_EQ(listing(scratch.path()), std::vector<fs::path>{"restore-plan.json"}) << "no temporary file remains";

  // Never over an existing entry: the storage sentence and the old bytes stay.
  write_bytes(scratch.path() / "outro.json", "antigo");
  // The writer refuses an existing target with a storage failure, and the old bytes stay intact.
  const auto refused = maintenance::write_restore_plan_file(scratch.path() / "outro.json", sample_plan());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Falha de armazenamento: ")) << refused.error();
  EXPECT_EQ(read_bytes(scratch.path() / "outro.json"), "antigo");
  EXPECT_EQ(listing(scratch.path()), (std::vector<fs::path>{"outro.json", "restore-plan.json"}));

  RestorePlan with_token = sample_plan();
  // A previous token written as a string reads back equal.
  with_token.previous_token = "11111111-2222-4333-8444-555555555555";
  ASSERT_TRUE(maintenance::write_restore_plan_file(scratch.path() / "b.json", with_token));
  EXPECT_EQ(*maintenance::read_restore_plan_file(scratch.path() / "b.json"), with_token);

  RestorePlan not_utf8 = sample_plan();
  // A byte that is not valid UTF-8 in a path is refused before anything is written, so no file is
  // created.
  not_utf8.safety_backup = "/mnt/\xff";
  EXPECT_EQ(maintenance::write_restore_plan_file(scratch.path() / "c.json", not_utf8).error(),
            "path contains invalid UTF-8 characters");
  EXPECT_FALSE(fs::exists(scratch.path() / "c.json"));
}

TEST(RestorePlanFile, ReadingIsStrict) {
  ScratchFolder scratch;
  // Gives the exact bytes that write_restore_plan_file would write for the sample plan.
  const std::string text = *maintenance::restore_plan_text(sample_plan());
  // Removes any earlier file so each case holds only its own bytes. Answers "" on success, or the
  // error sentence.
  const auto read = [&](const std::string& bytes) {
    const fs::path path = scratch.path() / "plano.json";
    fs::remove(path);
    write_bytes(path, bytes);
    const auto plan = maintenance::read_restore_plan_file(path);
    return plan ? std::string() : plan.error();
  };
  const std::string without_previous = [&] {
    std::string t = text;
    t.erase(t.find("\n  \"previous_token\": null,"), std::string("\n  \"previous_token\": null,").size());
    return t;
  }();
  EXPECT_EQ(read(without_previous), "") << "an absent previous_token reads as null";
  // Trailing whitespace after the object is accepted.
  EXPECT_EQ(read(text + " \t\r\n"), "");
  struct Case { const char* name; std::string bytes; };
  // Inserted right after the opening brace, this adds a key that the layout does not declare.
  const std::string undeclared = std::string(text).insert(1, "\n  \"extra\": 1,");
  const std::string repeated = std::string(text).insert(1, "\n  \"token\": \"x\",");
  const std::string missing = [&] {
    std::string t = text;
    const auto at = t.find("\n  \"identifier\"");
    // Erases from the newline before "identifier" up to the next newline, which removes the whole
    // identifier line.
    t.erase(at, t.find('\n', at + 1) - at);
    return t;
  }();
  const std::string null_token = [&] {
    std::string t = text;
    // 38 is the 36-character token plus its two quotes, so the whole string value becomes null.
    t.replace(t.find("\"" + std::string(kToken) + "\""), 38, "null");
    return t;
  }();
  // Each case reads as the same invalid-plan sentence: extra, repeated or missing keys, a null
  // token, trailing text, a byte-order mark, or a truncation at one byte, at half, or at all but
  // one byte.
  for (const auto& [name, bytes] : std::vector<Case>{
           {"undeclared key", undeclared},
           {"repeated key", repeated},
           {"missing key", missing},
           {"null token", null_token},
           {"trailing text", text + "x"},
           {"byte-order mark", "\xEF\xBB\xBF" + text},
           {"empty", ""},
           {"one byte", text.substr(0, 1)},
           {"half", text.substr(0, text.size() / 2)},
           {"all but one", text.substr(0, text.size() - 1)},
       }) {
    EXPECT_EQ(read(bytes), kInvalid) << name;
  }

  // Exactly the limit is read (and judged by its content); one byte more is not.
  std::string padded = text;
  // Padding with spaces to exactly kRestoreFileLimit keeps the plan valid, since trailing
  // whitespace is accepted. One more byte is refused for size alone, with its own sentence.
  padded.resize(maintenance::kRestoreFileLimit, ' ');
  EXPECT_EQ(read(padded), "");
  EXPECT_EQ(read(padded + " "), "Plano de recuperação excessivo.");

  // A directory and a missing file both give storage failures, while a link to the plan file is
  // refused with the links sentence.
  fs::create_directory(scratch.path() / "pasta.json");
  EXPECT_TRUE(maintenance::read_restore_plan_file(scratch.path() / "pasta.json").error().starts_with("Falha de armazenamento: "));
  EXPECT_TRUE(maintenance::read_restore_plan_file(scratch.path() / "nada.json").error().starts_with("Falha de armazenamento: "));
  fs::create_symlink(scratch.path() / "plano.json", scratch.path() / "link.json");
  EXPECT_EQ(maintenance::read_restore_plan_file(scratch.path() / "link.json").error(),
            "Links não são aceitos no conjunto de backup.");
}

TEST(RestoreCompletion, IsAbsentMatchingOrInconsistent) {
  ScratchFolder scratch;
  const fs::path data = scratch.path();
  // A missing completion record answers false rather than an error.
  EXPECT_EQ(maintenance::check_restore_completion(data, kToken, kPlanIdentifier, kInstallation), false);
  const fs::path path = *maintenance::completion_record_path(data, kToken);
  ASSERT_TRUE(maintenance::write_restore_completion_file(
      path, {kToken, kInstallation, kPlanIdentifier, "2026-03-02T12:00:01+00:00"}));
  // The record is written in the fixed key order token, installation_id, identifier, completed_at,
  // with no trailing newline.
  EXPECT_EQ(read_bytes(path), "{\n  \"token\": \"" + std::string(kToken) + "\",\n  \"installation_id\": \"" +
                                  kInstallation + "\",\n  \"identifier\": \"" + kPlanIdentifier +
                                  "\",\n  \"completed_at\": \"2026-03-02T12:00:01+00:00\"\n}");
  EXPECT_EQ(maintenance::check_restore_completion(data, kToken, kPlanIdentifier, kInstallation), true);
  // A record whose identifier or installation differs from the caller's is reported as
  // inconsistent, not as absent.
  for (const auto& [identifier, installation] :
       {std::pair{"com.velnodigital.vezivud.qa.x", kInstallation}, std::pair{kPlanIdentifier, "outra"}}) {
    EXPECT_EQ(maintenance::check_restore_completion(data, kToken, identifier, installation).error(),
              "Marcador de recuperação inconsistente.");
  }
  // A malformed token is refused before any path is built from it.
  EXPECT_EQ(maintenance::check_restore_completion(data, "NAO", kPlanIdentifier, kInstallation).error(),
            "Identificador de recuperação inválido.");
  const std::string whole = read_bytes(path);
  fs::remove(path);
  // A half-written record reads as the invalid-plan sentence.
  write_bytes(path, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(maintenance::check_restore_completion(data, kToken, kPlanIdentifier, kInstallation).error(), kInvalid);
}

TEST(PendingMarker, IsArchivedUnderItsLabelWithItsContent) {
  ScratchFolder scratch;
  // With no marker present, archiving succeeds and creates nothing.
  EXPECT_TRUE(maintenance::archive_pending_marker(scratch.path(), "cancelled"));
  EXPECT_TRUE(fs::is_empty(scratch.path()));
  write_bytes(scratch.path() / ".velno-restore-pending.json", "plano");
  ASSERT_TRUE(maintenance::archive_pending_marker(scratch.path(), "cancelled"));
  const auto names = listing(scratch.path());
  ASSERT_EQ(names.size(), 1u);
  const std::string name = names[0].string();
  EXPECT_TRUE(name.starts_with(".restore-cancelled-") && name.ends_with(".json")) << name;
  // ".restore-cancelled-" is 19 characters long, and the next 36 must be a canonical identifier.
  EXPECT_TRUE(maintenance::check_recovery_identifier(name.substr(19, 36)));
  EXPECT_EQ(read_bytes(scratch.path() / name), "plano");
}

TEST(MaintenanceIdentity, IsReadFromTheSingleRow) {
  Installation installation;
  auto guard = installation.guard();
  auto identity = maintenance::read_maintenance_identity(guard.connection());
  ASSERT_TRUE(identity) << identity.error();
  // 36 characters is the canonical identifier length.
  EXPECT_EQ(identity->installation_id.size(), 36u);
  // A fresh installation has no restore token until one is stored.
  EXPECT_FALSE(identity->restore_token);
  exec_sql(guard.connection(), "UPDATE app_maintenance SET restore_token='" + std::string(kToken) + "'");
  EXPECT_EQ(maintenance::read_maintenance_identity(guard.connection())->restore_token, kToken);
  // Without the table, reading fails with the SQLite validation sentence.
  exec_sql(guard.connection(), "DROP TABLE app_maintenance");
  EXPECT_TRUE(maintenance::read_maintenance_identity(guard.connection())
                  .error()
                  .starts_with("Não foi possível validar/copiar o SQLite: "));
}

}  // namespace
}  // namespace velno::test
