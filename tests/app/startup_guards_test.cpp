// The identifier guard and the start-up hook's order: a refused step creates nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>

#include "app/pending_restore_hook.hpp"
#include "app/setup_application.hpp"
#include "app/startup_guards.hpp"
#include "support/scratch_folder.hpp"

namespace velno::app {
namespace {

// With the QA variable set, only an identifier equal to it and equal to kQa passes, so a
// development identifier with a matching variable is still refused. The commercial identifier
// passes only when unpackaged and with the variable unset, or set to text that is not Unicode.
constexpr auto kCommercial = "com.velnodigital.vezivud";
constexpr auto kQa = "com.velnodigital.vezivud.qa.loja1";
constexpr auto kQaSentence = "QA bloqueado: identificador comercial ou divergente.";

// Builds a lookup over a fixed map, so each test decides exactly which variables exist; any other
// name answers nullopt. std::less<> lets find take the string_view directly, without building a
// std::string.
platform::EnvironmentLookup environment_of(std::map<std::string, std::string, std::less<>> variables) {
  // The map is moved into the capture, so the lookup owns its variables and stays valid after the
  // caller's map is gone.
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// Each row gives the identifier, whether it is packaged, the QA variable's value (nullopt leaves
// it unset) and the expected refusal (nullopt means accepted). For example, the packaged
// commercial row must fail with the sandbox sentence, while the packaged QA row without the
// variable passes.
TEST(IdentifierGuard, AcceptsAndRefusesByIdentifierPackagingAndQaVariable) {
  struct Case {
    const char* identifier;
    bool packaged;
    std::optional<std::string> expect;  // VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER
    std::optional<std::string> refusal;
  };
  // This is only the opening of the packaged refusal. The full text goes on, so that row is
  // checked by prefix and by its fixed ending.
  const std::string packaged_refusal =
      "Abertura comercial bloqueada neste sandbox Flatpak ou Snap. Abra o VELNO Vezivud pelo lançador do aplicativo";
  const Case cases[] = {
      {kCommercial, false, std::nullopt, std::nullopt},
      {kCommercial, true, std::nullopt, packaged_refusal},
      {kQa, true, std::nullopt, std::nullopt},
      {kQa, false, std::string(kQa), std::nullopt},
      {kQa, true, std::string(kQa), std::nullopt},
      {"com.velnodigital.vezivud.qa.loja2", false, std::string(kQa), kQaSentence},
      {"com.velnodigital.vezivud.dev", false, std::string("com.velnodigital.vezivud.dev"), kQaSentence},
      {kCommercial, false, std::string(kCommercial), kQaSentence},
      {kCommercial, false, std::string(""), kQaSentence},
      {kQa, false, std::string(""), kQaSentence},
      {"COM.VELNODIGITAL.VEZIVUD.QA.LOJA1", false, std::string(kQa), kQaSentence},
      {kCommercial, false, std::string("\xff\xfe"), std::nullopt},  // not Unicode: as if unset
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string, std::less<>> variables;
    // An engaged empty string still sets the variable. That is why the rows with "" are refused
    // while the unset rows pass.
    if (c.expect) variables["VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER"] = *c.expect;
    const auto result = check_application_identifier(c.identifier, c.packaged, environment_of(variables));
    // Labels every failure with its row, since one test walks all the cases.
    SCOPED_TRACE(std::string(c.identifier) + (c.packaged ? " packaged" : "") + " expect=" + c.expect.value_or("<unset>"));
    if (!c.refusal) {
      // gtest evaluates the streamed message only on failure, so error() is read only when the
      // result holds no value.
      EXPECT_TRUE(result.has_value()) << result.error();
    } else if (*c.refusal == kQaSentence) {
      // ASSERT ends the whole test on a wrong acceptance, before error() is read from a result
      // that has none. Later rows are then not checked.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), kQaSentence);
    } else {
      ASSERT_FALSE(result.has_value());
      // Other refusals are matched by prefix plus the fixed closing sentence that this refusal
      // must end with.
      EXPECT_TRUE(result.error().starts_with(*c.refusal)) << result.error();
      EXPECT_TRUE(result.error().ends_with(". Nenhum banco foi aberto.")) << result.error();
    }
  }
}

// Records each step the hook invokes, in order, so a test can see whether restore ran before open
// and whether anything ran at all.
struct HookRun {
  std::vector<std::string> steps;
  // Default-constructed expected<void, string> values mean success; a test passes an unexpected
  // value to make one step fail. The lambdas capture this, so the HookRun must outlive the setup
  // call.
  StartupSteps wiring(std::expected<void, std::string> restore = {}, std::expected<void, std::string> open = {}) {
    return {
        [this, restore](const std::filesystem::path&, std::string_view) {
          steps.push_back("restore");
          return restore;
        },
        [this, open](const std::filesystem::path& file) {
          // Only the file name is recorded, which keeps the scratch path out of the expected step
          // text.
          steps.push_back("open " + file.filename().string());
          return open;
        },
    };
  }
};

class StartupHook : public ::testing::Test {
 protected:
  test::ScratchFolder scratch;
  std::filesystem::path data_home() const { return scratch.path() / "share"; }
  // packaged is what the packaging probe will answer. An error code stands for a probe that could
  // not tell, as the packaging-unknown row shows with 13 in its message.
  StartupEnvironment startup(std::string identifier, std::expected<bool, int> packaged,
                             std::map<std::string, std::string, std::less<>> variables = {}) {
    // This is set after the caller's variables, so it always overrides any XDG_DATA_HOME passed
    // in. The storage-guard test replaces the whole lookup instead.
    variables["XDG_DATA_HOME"] = data_home().string();
    return {std::move(identifier), environment_of(std::move(variables)), [packaged] { return packaged; }, {}};
  }
};

TEST_F(StartupHook, RunsEveryStepInOrderAndCreatesAPrivateDataFolder) {
  HookRun run;
  const auto folder = setup_application(startup(kCommercial, false), run.wiring());
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(*folder, data_home() / kCommercial);
  EXPECT_EQ(run.steps, (std::vector<std::string>{"restore", "open vezivud.sqlite3"}));
  // Masking with perms::all keeps only the permission bits, and these must be exactly owner read,
  // write and execute, with no group or other access.
  EXPECT_EQ(std::filesystem::status(*folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// Each guard refusal must happen before any step and before any folder is made. The test checks
// that even the data home parent does not exist.
TEST_F(StartupHook, ARefusedGuardCreatesNothingAndOpensNothing) {
  struct Case {
    const char* name;
    StartupEnvironment environment;
    std::string sentence_start;
  };
  Case cases[] = {
      {"packaged commercial", startup(kCommercial, true), "Abertura comercial bloqueada neste sandbox Flatpak ou Snap."},
      {"QA variable set", startup(kCommercial, false, {{"VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER", kQa}}), kQaSentence},
      {"packaging unknown", startup(kCommercial, std::unexpected(13)),
       "Não foi possível conferir a identidade do processo neste computador (13). Nenhum banco foi aberto."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    HookRun run;
    const auto result = setup_application(c.environment, run.wiring());
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with(c.sentence_start)) << result.error();
    EXPECT_TRUE(run.steps.empty());
    EXPECT_FALSE(std::filesystem::exists(data_home()));
  }
}

TEST_F(StartupHook, TheStorageGuardRefusesASandboxsPrivateDataOnlyForTheCommercialIdentifier) {
  // Inside Flatpak the app's private data folder in the user's home already exists; the guard
  // judges it.
  const auto sandbox_data = data_home() / ".var" / "app" / "x" / "data";
  std::filesystem::create_directories(sandbox_data);
  const auto variables = [&](bool qa) {
    std::map<std::string, std::string, std::less<>> values{{"XDG_DATA_HOME", sandbox_data.string()},
                                                           {"HOME", data_home().string()}};
    if (qa) values["VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER"] = kQa;
    return values;
  };
  HookRun refused;
  auto commercial = startup(kCommercial, false);
  // Replaces the whole lookup, so XDG_DATA_HOME now points into the sandbox folder and HOME is
  // set; the variables from startup() are dropped.
  commercial.environment = environment_of(variables(false));
  const auto result = setup_application(commercial, refused.wiring());
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("Armazenamento virtualizado detectado.")) << result.error();
  EXPECT_TRUE(refused.steps.empty());
  // The refusal leaves the sandbox folder as it was: no identifier folder is created under it.
  EXPECT_FALSE(std::filesystem::exists(sandbox_data / kCommercial));

  HookRun accepted;
  auto qa = startup(kQa, false);
  // The same sandbox layout, with the QA identifier and a matching QA variable, gets past the
  // storage guard.
  qa.environment = environment_of(variables(true));
  EXPECT_TRUE(setup_application(qa, accepted.wiring()).has_value());
}

TEST_F(StartupHook, AFailedRestoreStopsBeforeTheDatabaseOpens) {
  HookRun run;
  // The restore step's error text is returned unchanged, and the open step is never called.
  const auto result = setup_application(startup(kCommercial, false), run.wiring(std::unexpected("restauração falhou")));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "restauração falhou");
  EXPECT_EQ(run.steps, std::vector<std::string>{"restore"});
}

TEST_F(StartupHook, TheTestHostFolderReplacesTheUsersDataFolder) {
  auto environment = startup(kCommercial, false);
  // A set data_folder is used as it is: the hook returns exactly that path and creates nothing
  // under XDG_DATA_HOME.
  environment.data_folder = scratch.path() / "host-data";
  HookRun run;
  const auto folder = setup_application(environment, run.wiring());
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(*folder, scratch.path() / "host-data");
  EXPECT_FALSE(std::filesystem::exists(data_home()));
}

TEST(PendingRestoreHook, SucceedsWithoutAMarkerAndStopsWithAnyEntryUnderItsName) {
  test::ScratchFolder scratch;
  EXPECT_TRUE(apply_pending_restore(scratch.path(), kCommercial).has_value());
  // A directory taking the marker's name still counts as present. Apply fails with a non-empty
  // message and leaves the entry in place.
  std::filesystem::create_directory(scratch.path() / ".velno-restore-pending.json");
  const auto result = apply_pending_restore(scratch.path(), kCommercial);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().empty());
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / ".velno-restore-pending.json"));
}

// The line about a prepared restore not applied names one only when one was prepared.
TEST(PendingRestoreHook, SaysARestoreWasNotAppliedOnlyWhenOneWasPrepared) {
  test::ScratchFolder scratch;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((scratch.path() / "vezivud.sqlite3").c_str(), &db), SQLITE_OK);
  // Leaves a database with user_version 999 in the folder. The run lambda expects apply to fail on
  // both calls, so only what it prints to stderr differs between them.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=999", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto run = [&] {
    // Captures stderr through gtest's internal helpers around one call.
    testing::internal::CaptureStderr();
    const auto result = apply_pending_restore(scratch.path(), kCommercial);
    EXPECT_FALSE(result.has_value());
    return testing::internal::GetCapturedStderr();
  };
  // With no marker, nothing is printed.
  EXPECT_EQ(run(), "");
  std::filesystem::create_directory(scratch.path() / ".velno-restore-pending.json");
  // With a marker present, the line saying a prepared restore was not applied appears.
  EXPECT_NE(run().find("a restauração preparada não foi aplicada: "), std::string::npos);
}

}  // namespace
}  // namespace velno::app
