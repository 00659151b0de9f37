// Complete backups and their validation on a real installation: a finished set proves itself
// and matches its manifest; every flipped byte, stray entry or sidecar is refused; the
// destination rules; a writer committing during the copy; photos changing during the backup and
// a full destination, after which no set is left.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <thread>

#include "maintenance/backup_validation.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/file_copy.hpp"
#include "maintenance/installation_fixture.hpp"
#include "maintenance/safe_files.hpp"
#include "maintenance/manifest_file.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/sha256.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using maintenance::BackupSummary;

// The identifier every backup here is made under and read back against; read_selected_backup
// refuses a set read under any other identifier, including one that only adds a suffix.
constexpr auto kAppIdentifier = "com.velnodigital.vezivud";

// Each test gets its own Installation and an origin it may alter before calling backup; the
// helpers reduce the creation and read calls to summaries or exact refusal sentences.
class CompleteBackup : public ::testing::Test {
 protected:
  Installation installation;
  // The origin recorded in each backup; DestinationRules changes its identifier to make
  // create_complete_backup refuse the source.
  maintenance::BackupOrigin origin{kAppIdentifier, "1.0.2", std::nullopt};

  // The guard is held for the whole creation, so the backup reads the database through that held
  // connection; it is released when this returns.
  std::expected<BackupSummary, std::string> backup(const fs::path& destination) {
    auto held = installation.guard();
    return maintenance::create_complete_backup(held, destination, origin);
  }
  // A refusal is recorded without stopping the test, and the streamed error() is evaluated only
  // then; the default-constructed summary lets later checks fail on empty fields instead of
  // throwing from value().
  BackupSummary backup_ok() {
    auto summary = backup(installation.destination());
    EXPECT_TRUE(summary) << summary.error();
    return summary.value_or(BackupSummary{});
  }
  // Empty means accepted; otherwise the refusal sentence, compared exactly. The installation root
  // is where validation may place its temporary copies.
  std::string read_refusal(const fs::path& set) {
    const auto read = maintenance::read_selected_backup(set, kAppIdentifier, installation.root());
    return read ? "" : read.error();
  }
  // Validation's temporary folders carry this prefix under the root given to it; tests require
  // none to remain after each read, whether it was accepted or refused.
  std::vector<fs::path> validation_leftovers() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(installation.root())) {
      if (entry.path().filename().string().starts_with("velno-validacao-")) found.push_back(entry.path());
    }
    return found;
  }
};

TEST_F(CompleteBackup, WritesASetThatProvesItselfAndMatchesItsManifest) {
  installation.add_photo(kPhotoA);
  installation.add_photo(kPhotoB);
  const BackupSummary summary = backup_ok();
  const fs::path set = summary.directory;
  // The parent is compared with the canonical destination, so summary.directory holds a resolved
  // path rather than the one passed in.
  EXPECT_EQ(set.parent_path(), fs::canonical(installation.destination()));
  EXPECT_TRUE(set.filename().string().starts_with("VELNO-Backup-"));
  EXPECT_TRUE(set.filename().string().ends_with("-" + summary.manifest.backup_id));

  // The summary's digest is of the manifest bytes as written, and parsing those bytes gives back
  // the same manifest, so the summary and the file agree.
  EXPECT_EQ(summary.manifest_sha256, maintenance::sha256_hex(read_bytes(set / "manifesto.json")));
  EXPECT_EQ(*maintenance::parse_manifest(read_bytes(set / "manifesto.json")), summary.manifest);
  EXPECT_EQ(summary.manifest.referenced_photos, 2u);
  // Two photos give four files; each photo contributes two, as the count of seven entries in the
  // umask test also shows.
  EXPECT_EQ(summary.manifest.media.files.size(), 4u);
  // 36 characters is the length of a hyphenated UUID string.
  EXPECT_EQ(summary.manifest.installation_id.size(), 36u);
  EXPECT_EQ(summary.manifest.state.schema_version, 17);
  EXPECT_TRUE(summary.manifest.created_at.ends_with("+00:00"));

  // The copy must stand alone: no SQLite sidecar may sit beside it, the same files validation
  // later refuses.
  for (const char* sidecar : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(set / ("vezivud.sqlite3" + std::string(sidecar))));
  const auto examined = maintenance::open_database_read_only(set / "vezivud.sqlite3");
  ASSERT_TRUE(examined) << examined.error();
  // The state read from the copy equals the one in the manifest, so the manifest records the copy
  // and not merely the live file.
  EXPECT_EQ(*maintenance::verify_database_file(examined->get()), summary.manifest.state);

  const auto read = maintenance::read_selected_backup(set, kAppIdentifier, installation.root());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, summary.manifest);
  EXPECT_TRUE(validation_leftovers().empty());

  // A second backup in the same second gets its own folder beside the first.
  const BackupSummary second = backup_ok();
  // Set names end in the backup_id, so two backups made in the same second still get distinct
  // folders.
  EXPECT_NE(second.directory, summary.directory);
}

TEST_F(CompleteBackup, ValidationRefusesEveryChangeToTheSet) {
  installation.add_photo(kPhotoA);
  const fs::path set = backup_ok().directory;
  const std::string database = read_bytes(set / "vezivud.sqlite3");
  const std::string photo = read_bytes(set / "inspection-media" / (std::string(kPhotoA) + ".jpg"));
  const std::string manifest = read_bytes(set / "manifesto.json");
  // XOR with 0x01 changes exactly one byte and keeps the length, so only a digest comparison can
  // notice it.
  const auto flipped = [](std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  // Each case changes the set, expects its sentence, then undoes the change and expects acceptance
  // again, so all cases share one set without affecting each other.
  const struct {
    std::string what;
    std::function<void()> change, undo;
    std::string sentence;
  } cases[] = {
      {"a byte of the database", [&] { write_bytes(set / "vezivud.sqlite3", flipped(database, database.size() / 2)); },
       [&] { write_bytes(set / "vezivud.sqlite3", database); },
       "O hash/tamanho do banco de backup não corresponde ao manifesto."},
      {"a byte of a photo", [&] { write_bytes(set / "inspection-media" / (std::string(kPhotoA) + ".jpg"), flipped(photo, 0)); },
       [&] { write_bytes(set / "inspection-media" / (std::string(kPhotoA) + ".jpg"), photo); },
       "Arquivos de mídia diferentes do manifesto."},
      {"a byte of the manifest's database digest",
       [&] { write_bytes(set / "manifesto.json", flipped(manifest, manifest.find("\"sha256\": \"") + 20)); },
       [&] { write_bytes(set / "manifesto.json", manifest); },
       "O hash/tamanho do banco de backup não corresponde ao manifesto."},
      // Refused by its size alone: hashing a terabyte (sparse here) would outlast the test.
      {"a terabyte among the photos",
       [&] {
         // A file grown to 2^40 bytes; the quick refusal shows that sizes are compared against the
         // manifest before anything is hashed.
         write_bytes(set / "inspection-media" / "enorme.jpg", "");
         fs::resize_file(set / "inspection-media" / "enorme.jpg", std::uintmax_t{1} << 40);
       },
       [&] { fs::remove(set / "inspection-media" / "enorme.jpg"); }, "Arquivos de mídia diferentes do manifesto."},
      {"a database one byte longer and a terabyte among the photos: the database is compared first",
       [&] {
         // One extra byte changes the database size, and the database sentence answering despite
         // the huge photo shows the database is compared first.
         write_bytes(set / "vezivud.sqlite3", database + "x");
         write_bytes(set / "inspection-media" / "enorme.jpg", "");
         fs::resize_file(set / "inspection-media" / "enorme.jpg", std::uintmax_t{1} << 40);
       },
       [&] {
         write_bytes(set / "vezivud.sqlite3", database);
         fs::remove(set / "inspection-media" / "enorme.jpg");
       },
       "O hash/tamanho do banco de backup não corresponde ao manifesto."},
      {"a photo folder in place of a photo",
       [&] {
         fs::remove(set / "inspection-media" / (std::string(kPhotoA) + ".jpg"));
         // A folder under the photo's exact name must be refused as a media mismatch rather than
         // read as the file.
         fs::create_directory(set / "inspection-media" / (std::string(kPhotoA) + ".jpg"));
       },
       [&] {
         // The folder is empty, so remove succeeds before the original bytes are written back.
         fs::remove(set / "inspection-media" / (std::string(kPhotoA) + ".jpg"));
         write_bytes(set / "inspection-media" / (std::string(kPhotoA) + ".jpg"), photo);
       },
       "Arquivos de mídia diferentes do manifesto."},
      {"a stray file", [&] { write_bytes(set / "notas.txt", "x"); }, [&] { fs::remove(set / "notas.txt"); },
       "O conjunto contém arquivos inesperados fora da mídia."},
      {"a -wal beside the database", [&] { write_bytes(set / "vezivud.sqlite3-wal", ""); },
       [&] { fs::remove(set / "vezivud.sqlite3-wal"); },
       "O backup selecionado contém sidecars SQLite; use uma cópia independente validada."},
      {"a -journal folder", [&] { fs::create_directory(set / "vezivud.sqlite3-journal"); },
       [&] { fs::remove(set / "vezivud.sqlite3-journal"); },
       "O backup selecionado contém sidecars SQLite; use uma cópia independente validada."},
      {"an oversized manifest", [&] { fs::resize_file(set / "manifesto.json", maintenance::kManifestLimit + 1); },
       [&] { write_bytes(set / "manifesto.json", manifest); }, "Manifesto excessivo."},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(read_refusal(set), c.sentence) << c.what;
    c.undo();
    // Validating again after the undo proves the refusal came from this case's change and not from
    // anything an earlier case left.
    EXPECT_EQ(read_refusal(set), "") << "after undoing " << c.what;
    EXPECT_TRUE(validation_leftovers().empty()) << c.what;
  }
  // The same set read for an identifier with a suffix is refused as incompatible.
  EXPECT_EQ(maintenance::read_selected_backup(set, "com.velnodigital.vezivud.dev", installation.root()).error(),
            "Formato/origem de backup incompatível. Nenhum dado foi restaurado.");
  // Here the temporary validation place is a folder inside the set, which must be refused.
  EXPECT_EQ(maintenance::read_selected_backup(set, kAppIdentifier, set / "inspection-media").error(),
            "A validação temporária deve ficar fora do backup selecionado.");
}

// The set's own verification and its isolated restore run side by side; a state the set does
// not hold fails both, and the set's own comparison is the one answered.
TEST_F(CompleteBackup, ValidationAnswersTheSetsStateBeforeItsIsolatedRestore) {
  installation.add_photo(kPhotoA);
  const BackupSummary summary = backup_ok();
  // A copy of the true manifest whose customer row count is one higher than the set holds; the
  // state comparison sentence must answer even though the isolated restore would also fail on it.
  maintenance::Manifest other = summary.manifest;
  other.state.tables.at("customers").rows += 1;
  const auto refused = maintenance::verify_backup_set(summary.directory, other, installation.root());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "O estado SQLite não corresponde ao manifesto.");
  EXPECT_TRUE(validation_leftovers().empty());
  // The unaltered manifest still verifies, so the refusal above came from the row count alone.
  EXPECT_TRUE(maintenance::verify_backup_set(summary.directory, summary.manifest, installation.root()));
}

TEST_F(CompleteBackup, DestinationRules) {
  installation.add_photo(kPhotoA);
  const fs::path outside = installation.destination();
  const fs::path earlier_set = backup_ok().directory;
  // An empty folder beside the destination, the one case accepted below.
  fs::create_directories(installation.root() / "destino2");
  write_bytes(installation.root() / "a-file", "x");
  // A directory link whose target was accepted as a destination; the link itself is refused with
  // kLinksRefused.
  fs::create_directory_symlink(outside, installation.root() / "alias");
  fs::create_directories(installation.root() / "xdg-data/sub");
  // A folder under XDG_DATA_HOME counts as a data folder and is refused; the variable is cleared
  // after the loop so the later checks do not see it.
  ASSERT_EQ(::setenv("XDG_DATA_HOME", (installation.root() / "xdg-data").c_str(), 1), 0);
  const struct {
    fs::path destination;
    std::string sentence;  // empty: accepted
  } cases[] = {
      {installation.root() / "missing",
       "Falha de armazenamento: Arquivo ou pasta não encontrado (os error 2): " + (installation.root() / "missing").string()},
      {installation.root() / "a-file", "Escolha uma pasta existente para guardar o backup."},
      {earlier_set, "Escolha uma pasta fora dos backups existentes; eles serão preservados integralmente."},
      {earlier_set / "inspection-media", "Escolha uma pasta fora dos backups existentes; eles serão preservados integralmente."},
      {installation.data(), maintenance::kOutsideDataFolder},
      {installation.media(), maintenance::kOutsideDataFolder},
      {installation.root() / "xdg-data/sub", maintenance::kOutsideDataFolder},
      {installation.root() / "alias", maintenance::kLinksRefused},
      {installation.root() / "destino2", ""},  // shares the prefix of "destino", which holds a set
  };
  for (const auto& c : cases) {
    // With no installation folder given, only the other rules apply here.
    const auto checked = maintenance::check_backup_destination(c.destination, installation.data(), std::nullopt);
    EXPECT_EQ(checked ? "" : checked.error(), c.sentence) << c.destination;
  }
  ::unsetenv("XDG_DATA_HOME");
  // With the root as installation folder, the destination inside it is refused by that rule alone.
  const auto installed = maintenance::check_backup_destination(outside, installation.data(), installation.root());
  EXPECT_EQ(installed.error(), "O backup deve ficar fora da pasta de instalação.");
  // destino2 lies outside the folder given as installation, so it is accepted.
  EXPECT_TRUE(maintenance::check_backup_destination(installation.root() / "destino2", installation.data(),
                                                    installation.destination()));
  // An unrecognised identifier makes create_complete_backup refuse with kSourceNotRecognised, even
  // at a destination accepted above.
  origin.identifier = "com.outra.empresa";
  EXPECT_EQ(backup(outside).error(), maintenance::kSourceNotRecognised);
}

TEST_F(CompleteBackup, CopiesOneSnapshotWhileAnotherConnectionWrites) {
  for (int i = 0; i < 200; ++i) {
    // These rows use ids 'c'+i and the writer uses 'w'+i, so the writer's inserts never collide
    // with them.
    installation.exec("INSERT INTO customers (id, name) VALUES ('c" + std::to_string(i) + "', 'Cliente')");
  }
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    // A connection of its own, separate from the fixture's guard; the 5 s busy timeout lets its
    // inserts wait on the backup's locks, and any that still fail are simply not counted.
    sqlite3* other = nullptr;
    sqlite3_open(installation.database_path().c_str(), &other);
    sqlite3_busy_timeout(other, 5000);
    for (int i = 0; !stop; ++i) {
      const std::string sql = "INSERT INTO customers (id, name) VALUES ('w" + std::to_string(i) + "', 'Novo')";
      if (sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) ++written;
    }
    sqlite3_close(other);
  });
  while (written < 5) std::this_thread::yield();
  const BackupSummary summary = backup_ok();
  stop = true;
  writer.join();
  // The copy holds exactly the rows of the state recorded from the live snapshot.
  const auto examined = maintenance::open_database_read_only(fs::path(summary.directory) / "vezivud.sqlite3");
  ASSERT_TRUE(examined);
  // The copy matches the state in its manifest, so the rows counted and the pages copied come from
  // one snapshot.
  EXPECT_EQ(*maintenance::verify_database_file(examined->get()), summary.manifest.state);
  auto held = installation.guard();
  const auto live = maintenance::verify_database_file(held.connection());
  // The live table holds more rows than the copy, showing the writer committed during or after the
  // backup.
  EXPECT_GT(live->tables.at("customers").rows, summary.manifest.state.tables.at("customers").rows);
}

TEST_F(CompleteBackup, RefusesWhenThePhotoFolderChangesAndLeavesNoManifest) {
  installation.add_photo(kPhotoA);
  // A photo appears after the first scan: the folder is watched from another thread.
  std::atomic<bool> stop{false};
  // Once a set folder holds its database copy, the intruder writes one photo into the live media
  // folder, so the change lands after the backup has started.
  std::thread intruder([&] {
    while (!stop) {
      for (const auto& entry : fs::directory_iterator(installation.destination())) {
        if (fs::exists(entry.path() / "vezivud.sqlite3")) {
          write_bytes(installation.media() / "late.jpg", "late");
          return;
        }
      }
      std::this_thread::yield();
    }
  });
  const auto refused = backup(installation.destination());
  stop = true;
  intruder.join();
  ASSERT_FALSE(refused);
  // Depending on when the photo lands relative to the media scan and copy, either sentence may
  // answer; both are refusals.
  EXPECT_TRUE(refused.error() == "A pasta de fotografias mudou durante o backup." ||
              refused.error() == maintenance::kCopyDiffers)
      << refused.error();
  // A refused backup removes its partial set, leaving the destination empty.
  EXPECT_TRUE(fs::is_empty(installation.destination())) << "the failed set is removed";
}

TEST_F(CompleteBackup, EverythingInASetIsPrivateWhateverTheUmask) {
  installation.add_photo(kPhotoA);
  fs::create_directories(installation.media() / "sub");
  write_bytes(installation.media() / "sub" / "extra.jpg", "x");
  // With a zero umask, default file modes would not be restricted; the set must still hold 0700
  // folders and 0600 files. The old mask is restored right after.
  const mode_t saved = ::umask(0);
  const BackupSummary summary = backup_ok();
  ::umask(saved);
  std::size_t checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(summary.directory)) {
    struct stat status {};
    ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
    // Only permission bits are compared: directories 0700, everything else 0600.
    EXPECT_EQ(status.st_mode & 0777, S_ISDIR(status.st_mode) ? 0700u : 0600u) << entry.path();
    ++checked;
  }
  EXPECT_EQ(checked, 7u);  // manifest, database, photo folder, its sub-folder and three files
}

TEST_F(CompleteBackup, AFullDestinationIsToldAsSuchAndLeavesNoSet) {
  installation.add_photo(kPhotoA);
  // While full lives, file copies go through disk_full; the expected sentence shows they then fail
  // with os error 28.
  maintenance::ScopedCopyRangeCall full(disk_full);
  const auto refused = backup(installation.destination());
  ASSERT_FALSE(refused);
  const std::string prefix = "Falha de armazenamento: Espaço em disco insuficiente (os error 28): ";
  // The error names the canonical destination and the set folder being written, whose full name is
  // not known beforehand, so only the prefix is compared.
  EXPECT_TRUE(refused.error().starts_with(prefix + fs::canonical(installation.destination()).string() + "/VELNO-Backup-"))
      << refused.error();
  // No partial set remains after the failure.
  EXPECT_TRUE(fs::is_empty(installation.destination()));
}

}  // namespace
}  // namespace velno::test
