// Applying a prepared restore at start-up, state by state: each row arranges the data folder
// as a crash, a power cut, a hand or another program may leave it after a real preparation,
// then starts. A start either completes (live data equal to the plan's, completion record,
// marker archived, and the start after that changes nothing) or stops with its sentence and
// leaves the data folder exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <functional>
#include <optional>

#include "app/pending_restore_hook.hpp"
#include "common/embedded_file.hpp"
#include "maintenance/apply_restore.hpp"
#include "maintenance/complete_backup.hpp"
#include "maintenance/database_verification.hpp"
#include "maintenance/file_copy.hpp"
#include "maintenance/installation_fixture.hpp"
#include "maintenance/media_tree.hpp"
#include "maintenance/prepare_restore.hpp"
#include "maintenance/sha256.hpp"

namespace velno::test {
namespace {

namespace fs = std::filesystem;
using maintenance::RestorePlan;

constexpr auto kIdentifier = "com.velnodigital.vezivud";
constexpr auto kOtherToken = "0e4d2c55-2b3c-4d5e-8f70-8192a3b4c5d6";

// An installation with a prepared restore: photo A and customer "Maria" in the set, customer
// "Depois" and photo B added to the live data after it; the process has ended.
class PreparedRestore {
 public:
  PreparedRestore() {
    fs::create_directories(safety());
    installation.add_photo(kPhotoA);
    {
      auto held = installation.guard();
      const auto set = maintenance::create_complete_backup(held, installation.destination(),
                                                           {kIdentifier, "1.0.2", std::nullopt});
      if (!set) throw std::runtime_error(set.error());
      exec_sql(held.connection(), "INSERT INTO customers (id, name) VALUES ('c2', 'Depois')");
      insert_photo(held.connection(), installation.media(), kPhotoB);
      const auto status = maintenance::prepare_restore_backup(
          held, {set->directory, safety(), kIdentifier, "1.0.2", std::nullopt, false});
      if (!status) throw std::runtime_error(status.error());
      token = status->token;
    }
    installation.close();
    plan = *maintenance::read_restore_plan_file(marker());
  }

  fs::path data() const { return installation.data(); }
  fs::path safety() const { return installation.root() / "seguranca"; }
  fs::path marker() const { return data() / ".velno-restore-pending.json"; }
  fs::path staging() const { return data() / (".maintenance-" + token); }
  fs::path completion() const { return data() / (".restore-complete-" + token + ".json"); }
  fs::path live() const { return installation.database_path(); }

  std::expected<bool, std::string> start() { return maintenance::apply_pending_restore(data(), kIdentifier); }
  void complete() {
    const auto applied = start();
    ASSERT_TRUE(applied && *applied) << (applied ? "false" : applied.error());
  }
  // A start stopped right after its database copy committed (the previous photos' place is
  // taken), then the way cleared: what a process killed there leaves.
  void stop_after_copy() {
    const fs::path before = data() / (".media-before-" + token);
    fs::create_directory(before);
    write_bytes(before / "estranho.jpg", "x");
    const auto stopped = start();
    ASSERT_FALSE(stopped);
    ASSERT_EQ(stopped.error(), "Mídia intermediária ambígua. Preserve os arquivos e solicite suporte.");
    fs::remove_all(before);
  }
  // The live photos moved aside and the restored ones copied from the staging folder to `to`.
  void exchange_by_hand(const fs::path& to) {
    fs::rename(installation.media(), data() / (".media-before-" + token));
    fs::copy(staging() / "inspection-media", to, fs::copy_options::recursive);
  }
  // Puts the archived marker back under its pending name.
  void unarchive() {
    for (const auto& entry : fs::directory_iterator(data())) {
      if (entry.path().filename().string().starts_with(".restore-applied-")) fs::rename(entry.path(), marker());
    }
  }
  // Runs SQL on the live file the way another program would (no migration, no hooks).
  void live_sql(const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(live().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    exec_sql(raw, sql);
    sqlite3_close(raw);
  }
  void rewrite(const fs::path& path, const std::function<void(std::string&)>& change) {
    std::string bytes = read_bytes(path);
    change(bytes);
    fs::remove(path);
    write_bytes(path, bytes);
  }
  // Every entry with its content's digest; SQLite's own sidecars of the live file excepted.
  std::map<std::string, std::string> listing() {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(installation.root())) {
      const std::string name = entry.path().string();
      if (name.ends_with("-shm") || name.ends_with("-wal")) continue;
      found[name] = entry.is_regular_file() ? maintenance::sha256_hex(read_bytes(entry.path())) : "";
    }
    return found;
  }
  std::string customers() { return customer_names(live()); }

  Installation installation;
  std::string token;
  RestorePlan plan;
};

struct StartCase {
  const char* name;
  std::function<void(PreparedRestore&)> arrange;
  std::string expected;  // "true", "false", or the sentence (a prefix ending in ": ")
};

std::ostream& operator<<(std::ostream& out, const StartCase& row) { return out << row.name; }

const std::vector<StartCase>& start_cases() {
  static const std::vector<StartCase> cases = {
      {"marker and the live data as prepared", [](PreparedRestore&) {}, "true"},
      {"no database and no marker",
       [](PreparedRestore& r) {
         fs::remove_all(r.data());
         fs::create_directory(r.data());
       },
       "false"},
      {"a marker without a database", [](PreparedRestore& r) { fs::remove(r.live()); },
       "Banco destino ausente; recuperação não pode criar/substituir o destino."},
      {"a database of a newer schema", [](PreparedRestore& r) { r.live_sql("PRAGMA user_version=18"); },
       "Banco mais recente. Atualize o aplicativo."},
      {"a database of a negative version", [](PreparedRestore& r) { r.live_sql("PRAGMA user_version=-1"); },
       "Versão do banco inválida. Preserve os arquivos e solicite suporte."},
      {"no marker and a database of version 12",
       [](PreparedRestore& r) {
         fs::remove(r.marker());
         fs::remove(r.live());
         sqlite3* raw = nullptr;
         sqlite3_open_v2(r.live().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
         for (const auto& script : embedded::migrations().first(12)) exec_sql(raw, std::string(script.bytes));
         exec_sql(raw, "PRAGMA user_version=12");
         sqlite3_close(raw);
       },
       "false"},
      {"no marker and no restore token",
       [](PreparedRestore& r) { ASSERT_TRUE(maintenance::archive_pending_marker(r.data(), "cancelled")); }, "false"},
      {"no marker after a finished restore", [](PreparedRestore& r) { r.complete(); }, "false"},
      {"no marker and a completion record of another application",
       [](PreparedRestore& r) {
         r.complete();
         r.rewrite(r.completion(), [](std::string& bytes) { bytes.replace(bytes.find(kIdentifier), 3, "org"); });
       },
       "Marcador de recuperação inconsistente."},
      {"no marker, no completion record, the data untouched since: resumed from the staging plan",
       [](PreparedRestore& r) {
         r.stop_after_copy();
         fs::remove(r.marker());
       },
       "true"},
      {"no marker, no completion record, the data used since",
       [](PreparedRestore& r) {
         r.stop_after_copy();
         fs::remove(r.marker());
         r.live_sql("INSERT INTO customers (id, name) VALUES ('c9', 'Novo')");
       },
       "Banco mudou após o commit da recuperação. Nenhuma nova gravação será sobreposta."},
      {"no marker, a restore token without completion record nor staging folder",
       [](PreparedRestore& r) {
         r.complete();
         fs::remove(r.completion());
       },
       "Falha de armazenamento: "},
      {"marker, database replaced, completion record written: only archived",
       [](PreparedRestore& r) {
         r.complete();
         r.unarchive();
         fs::remove(fs::path(r.plan.safety_backup) / "manifesto.json");  // proves nothing is validated
       },
       "true"},
      {"marker, database replaced, a completion record of another installation",
       [](PreparedRestore& r) {
         r.complete();
         r.unarchive();
         r.rewrite(r.completion(), [&](std::string& bytes) {
           bytes.replace(bytes.find(r.plan.installation_id), 36, kOtherToken);
         });
       },
       "Marcador de recuperação inconsistente."},
      {"marker, database replaced, photos not yet exchanged",
       [](PreparedRestore& r) { r.stop_after_copy(); }, "true"},
      {"marker, database replaced, photos exchanged, no completion record",
       [](PreparedRestore& r) {
         r.stop_after_copy();
         r.exchange_by_hand(r.installation.media());
       },
       "true"},
      {"marker, database replaced, photos moved aside, a half-filled ready folder",
       [](PreparedRestore& r) {
         r.stop_after_copy();
         const fs::path ready = r.data() / (".media-ready-" + r.token);
         r.exchange_by_hand(ready);
         fs::remove(ready / (std::string(kPhotoA) + ".thumb.jpg"));
       },
       "true"},
      {"marker, database replaced, both the live and the moved-aside photos",
       [](PreparedRestore& r) {
         r.stop_after_copy();
         fs::create_directory(r.data() / (".media-before-" + r.token));
         write_bytes(r.data() / (".media-before-" + r.token) / "estranho.jpg", "x");
       },
       "Mídia intermediária ambígua. Preserve os arquivos e solicite suporte."},
      {"marker and a database of another restore",
       [](PreparedRestore& r) {
         r.live_sql("UPDATE app_maintenance SET restore_token='" + std::string(kOtherToken) + "'");
       },
       "Identidade do banco mudou. Recuperação bloqueada."},
      {"a plan of another application",
       [](PreparedRestore& r) {
         r.rewrite(r.marker(), [](std::string& bytes) { bytes.replace(bytes.find(kIdentifier), 3, "org"); });
       },
       "Recuperação pertence a outro aplicativo."},
      {"the staging plan edited",
       [](PreparedRestore& r) {
         r.rewrite(r.staging() / "restore-plan.json",
                   [](std::string& bytes) { bytes.replace(bytes.find("\"created_at\": \"") + 15, 4, "1999"); });
       },
       "As cópias do plano de recuperação divergem."},
      {"one byte of the staged database changed",
       [](PreparedRestore& r) {
         r.rewrite(r.staging() / "vezivud.sqlite3", [](std::string& bytes) { bytes[bytes.size() - 10] ^= 1; });
       },
       "A cópia preparada do banco mudou. Recuperação bloqueada."},
      {"the staged database's schema changed, both plans naming the changed file",
       [](PreparedRestore& r) {
         const fs::path staged = r.staging() / "vezivud.sqlite3";
         sqlite3* raw = nullptr;
         sqlite3_open_v2(staged.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
         exec_sql(raw, "CREATE TABLE estranha (x)");
         sqlite3_close(raw);
         r.plan.staged_database = *maintenance::require_regular_file(staged, "vezivud.sqlite3");
         for (const fs::path& copy : {r.marker(), r.staging() / "restore-plan.json"}) {
           fs::remove(copy);
           ASSERT_TRUE(maintenance::write_restore_plan_file(copy, r.plan));
         }
       },
       "Estrutura SQLite diferente das migrations oficiais. Backup/recuperação bloqueado; solicite suporte sem "
       "substituir os dados."},
      {"a write-ahead log beside the staged database",
       [](PreparedRestore& r) { write_bytes(r.staging() / "vezivud.sqlite3-wal", ""); },
       "O backup selecionado contém sidecars SQLite; use uma cópia independente validada."},
      {"a staged photo missing",
       [](PreparedRestore& r) { fs::remove(r.staging() / "inspection-media" / (std::string(kPhotoA) + ".jpg")); },
       "Mídia preparada diferente do plano."},
      {"a link planted as the staging folder's photos",
       [](PreparedRestore& r) {
         fs::remove_all(r.staging() / "inspection-media");
         fs::create_directory_symlink(r.installation.media(), r.staging() / "inspection-media");
       },
       "Links não são aceitos no conjunto de backup."},
      {"the safety backup's manifest edited",
       [](PreparedRestore& r) {
         r.rewrite(fs::path(r.plan.safety_backup) / "manifesto.json", [](std::string& bytes) { bytes += " "; });
       },
       "O backup de segurança mudou. Recuperação bloqueada."},
      {"a photo added to the live folder after the preparation",
       [](PreparedRestore& r) { write_bytes(r.installation.media() / "nova.jpg", "nova"); },
       "Dados alterados após o backup de segurança. Recuperação interrompida antes de substituir o banco."},
      {"a thumbnail missing from the live folder",
       [](PreparedRestore& r) { fs::remove(r.installation.media() / (std::string(kPhotoB) + ".thumb.jpg")); },
       "Dados alterados após o backup de segurança. Recuperação interrompida antes de substituir o banco."},
      {"a truncated marker",
       [](PreparedRestore& r) { r.rewrite(r.marker(), [](std::string& bytes) { bytes.resize(bytes.size() / 2); }); },
       "Plano de recuperação inválido. Preserve a pasta de dados e solicite suporte."},
      {"a dangling link named like the marker",
       [](PreparedRestore& r) {
         fs::remove(r.marker());
         fs::create_symlink(r.data() / "nowhere.json", r.marker());
       },
       "false"},
      {"a FIFO as the marker",
       [](PreparedRestore& r) {
         fs::remove(r.marker());
         ASSERT_EQ(::mkfifo(r.marker().c_str(), 0600), 0);
       },
       "Plano de recuperação inválido. Preserve a pasta de dados e solicite suporte."},
  };
  return cases;
}

class RestoreAtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(RestoreAtStart, CompletesOrStopsWithoutWriting) {
  PreparedRestore restore;
  GetParam().arrange(restore);
  if (HasFatalFailure()) return;
  const auto found = restore.listing();
  const std::string customers_found = restore.customers();
  const auto result = restore.start();
  const std::string& expected = GetParam().expected;
  if (expected == "true" || expected == "false") {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, expected == "true");
  } else {
    ASSERT_FALSE(result) << "the start completed";
    if (expected.ends_with(": ")) {
      EXPECT_TRUE(result.error().starts_with(expected)) << result.error();
    } else {
      EXPECT_EQ(result.error(), expected);
    }
    // Stopped: nothing was written (the marker rewritten from the staging plan excepted).
    auto now = restore.listing();
    now.erase(restore.marker().string());
    auto before = found;
    before.erase(restore.marker().string());
    EXPECT_EQ(now, before);
    EXPECT_EQ(restore.customers(), customers_found);
    return;
  }
  if (expected == "true") {
    EXPECT_EQ(restore.customers(), "Maria");
    EXPECT_FALSE(fs::exists(restore.marker()));
    EXPECT_TRUE(fs::exists(restore.completion()));
    EXPECT_EQ(*maintenance::scan_media_tree(restore.installation.media()), restore.plan.after_media);
  }
  // Whatever the start found, no copy of a restore outlives it.
  for (const auto& entry : fs::directory_iterator(restore.data())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".maintenance-") || name.starts_with(".media-")) << name;
  }
  // The start after that changes nothing.
  const auto settled = restore.listing();
  const auto again = restore.start();
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(*again);
  EXPECT_EQ(restore.listing(), settled);
}

INSTANTIATE_TEST_SUITE_P(States, RestoreAtStart, ::testing::ValuesIn(start_cases()),
                         [](const ::testing::TestParamInfo<StartCase>& row) {
                           std::string name = std::to_string(row.index) + "_";
                           for (const char c : std::string(row.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Bad luck at start-up: a drive unplugged, a copy damaged, a marker cut short, a disk full.
// Each start stops with a sentence that names what is wrong; where nothing of the restore was
// applied the data are as they were and the preparation can be cancelled with the cancel
// command's effect; where the photos were being exchanged it cannot, and a later start resumes.
TEST(RestoreAtStartBadLuck, NamesWhatIsWrongAndOffersTheCancelOnlyBeforeAnythingIsApplied) {
  struct BadLuck {
    const char* name;
    std::function<void(PreparedRestore&)> arrange;
    std::function<std::string(PreparedRestore&)> sentence;  // its beginning
    bool untouched;  // nothing of the restore applied: the data as they were, cancel offered
    const char* full_disk = nullptr;  // the disk is full for copies whose path holds this
  };
  const std::string missing = "Falha de armazenamento: Arquivo ou pasta não encontrado (os error 2): ";
  const BadLuck cases[] = {
      {"the safety backup's drive unplugged",
       [](PreparedRestore& r) { fs::rename(r.safety(), r.installation.root() / "desconectada"); },
       [&](PreparedRestore& r) { return missing + r.plan.safety_backup; }, true},
      {"the staged copy damaged",
       [](PreparedRestore& r) {
         r.rewrite(r.staging() / "vezivud.sqlite3", [](std::string& bytes) { bytes[bytes.size() / 2] ^= 1; });
       },
       [](PreparedRestore&) { return std::string("A cópia preparada do banco mudou. Recuperação bloqueada."); }, true},
      {"the staging folder gone", [](PreparedRestore& r) { fs::remove_all(r.staging()); },
       [&](PreparedRestore& r) { return missing + r.staging().string(); }, true},
      {"the marker cut short",
       [](PreparedRestore& r) { r.rewrite(r.marker(), [](std::string& bytes) { bytes.resize(bytes.size() / 3); }); },
       [](PreparedRestore&) {
         return std::string("Plano de recuperação inválido. Preserve a pasta de dados e solicite suporte.");
       },
       false},
      {"the disk full while the safety backup is proved", [](PreparedRestore&) {},
       [](PreparedRestore& r) {
         return "Falha de armazenamento: Espaço em disco insuficiente (os error 28): " +
                (r.data() / "velno-validacao-").string();
       },
       true, "/velno-validacao-"},
      {"the disk full while the restored photos are copied", [](PreparedRestore&) {},
       [](PreparedRestore& r) {
         return "Falha de armazenamento: Espaço em disco insuficiente (os error 28): " +
                (r.data() / (".media-ready-" + r.token)).string();
       },
       false, "/.media-ready-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedRestore restore;
    c.arrange(restore);
    const std::string customers = restore.customers();
    std::expected<bool, std::string> started;
    std::optional<std::expected<void, std::string>> hooked;
    {
      std::optional<maintenance::ScopedCopyRangeCall> full;
      if (c.full_disk) {
        full_disk_part = c.full_disk;
        full.emplace(disk_full_there);
      }
      started = restore.start();
      // The start-up hook, where nothing was applied yet, says what to do (the same refusal again).
      if (restore.customers() != "Maria") hooked = app::apply_pending_restore(restore.data(), kIdentifier);
    }
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().starts_with(c.sentence(restore))) << started.error();
    EXPECT_EQ(maintenance::cancellable_refused_restore(restore.data(), kIdentifier).has_value(), c.untouched);
    if (hooked) {
      ASSERT_FALSE(*hooked);
      EXPECT_EQ(hooked->error().ends_with(app::kRefusedRestoreAdviceEnd), c.untouched) << hooked->error();
      if (c.untouched) {
        EXPECT_NE(hooked->error().find("backup de segurança em " + restore.plan.safety_backup + " e a cópia preparada em " +
                                       restore.staging().string() + ". Reconecte a unidade"),
                  std::string::npos)
            << hooked->error();
      }
    }
    if (!c.untouched) {
      EXPECT_FALSE(maintenance::cancel_refused_restore(restore.data(), kIdentifier));
      if (restore.customers() == "Maria") restore.complete();  // half-way: resumed once the disk has room
      continue;
    }
    EXPECT_EQ(restore.customers(), customers);
    const auto cancelled = maintenance::cancel_refused_restore(restore.data(), kIdentifier);
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_FALSE(fs::exists(restore.marker()));
    EXPECT_FALSE(fs::exists(restore.staging()));
    EXPECT_EQ(restore.start(), false);
    EXPECT_EQ(restore.customers(), "Depois,Maria");
  }
}

// What a killed preparation or apply left in the data folder goes at the next start that finds
// nothing pending; a link under such a name is not followed.
TEST(RestoreAtStartLeftOvers, AreRemovedWhenNothingIsPending) {
  Installation installation;
  installation.add_photo(kPhotoA);
  installation.close();
  const fs::path staging = installation.data() / (".maintenance-" + std::string(kOtherToken));
  const fs::path incomplete = installation.data() / (".media-incomplete-" + std::string(kPhotoB));
  fs::create_directories(staging / "inspection-media");
  write_bytes(staging / "vezivud.sqlite3", "copia");
  fs::create_directories(incomplete);
  write_bytes(incomplete / "a.jpg", "a");
  fs::create_directories(installation.root() / "fora");
  write_bytes(installation.root() / "fora" / "guardado.jpg", "g");
  fs::create_directory_symlink(installation.root() / "fora", installation.data() / ".media-before-link");

  const auto started = maintenance::apply_pending_restore(installation.data(), kIdentifier);
  ASSERT_TRUE(started) << started.error();
  EXPECT_FALSE(*started);
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(fs::exists(incomplete));
  EXPECT_TRUE(fs::is_symlink(installation.data() / ".media-before-link"));
  EXPECT_EQ(read_bytes(installation.root() / "fora" / "guardado.jpg"), "g");
  EXPECT_TRUE(fs::exists(installation.media() / (std::string(kPhotoA) + ".jpg")));
}

// Another program holds the live file: inside an open write transaction, or in exclusive
// locking mode, which keeps its lock after a committed write. Either way the start stops and
// writes nothing; once the lock is gone, a rolled-back write lets the restore complete, and a
// committed one is live data changed after the safety backup, which the start refuses to replace.
TEST(RestoreAtStartLocks, AnotherProgramHoldingTheDatabaseStopsTheStartWithoutWriting) {
  const std::string insert = "INSERT INTO customers (id, name) VALUES ('c7', 'Outro programa')";
  for (const auto& [hold, committed] : {std::pair{"BEGIN IMMEDIATE; " + insert, false},
                                        std::pair{"PRAGMA locking_mode=EXCLUSIVE; " + insert, true}}) {
    SCOPED_TRACE(hold);
    PreparedRestore restore;
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(restore.live().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    exec_sql(holder, hold);
    const auto found = restore.listing();
    const auto result = restore.start();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Não foi possível validar/copiar o SQLite: ")) << result.error();
    EXPECT_EQ(restore.listing(), found);
    sqlite3_close(holder);  // an open transaction rolls back
    if (!committed) {
      restore.complete();
      continue;
    }
    const auto released = restore.listing();
    const auto changed = restore.start();
    ASSERT_FALSE(changed);
    EXPECT_TRUE(changed.error().starts_with("Dados alterados após o backup de segurança.")) << changed.error();
    EXPECT_EQ(restore.listing(), released);
  }
}

}  // namespace
}  // namespace velno::test
