// load_personalization and save_personalization on a migrated database.
#include "personalization/commands.hpp"

#include <gtest/gtest.h>

#include "personalization/record_io.hpp"
#include "registers/migrated_db.hpp"
#include "registers/specialties.hpp"
#include "registers/workshop.hpp"

namespace velno::personalization {
namespace {

// Runs load_personalization and save_personalization on a MigratedDb and checks results through
// app_personalization and the workshop and specialty registers. Each save carries the version the
// page last read, an action (draft, defer or complete), a step from 0 to 5 and an optional draft.
// A version that no longer matches the stored one gets this sentence and leaves the row unchanged.
// Drafts face only byte ceilings and selection rules; complete also applies the workshop rules,
// writes workshop, specialties and settings, and clears the draft.
constexpr auto kVersionChanged = "A configuração foi alterada em outra janela. Reabra o assistente.";

PersonalizationDraft valid_draft() {
  PersonalizationDraft draft;
  draft.workshop = {"Oficina Boa", "", "", "", std::nullopt};
  draft.specialties = {"paint", "bodywork"};
  draft.settings.profile = "bodywork";
  draft.settings.highlights = {"paint"};
  return draft;
}

class PersonalizationCommands : public ::testing::Test {
 protected:
  // save() always sends the current version, so only calls that pass an older value exercise the
  // stale-version refusal.
  std::int64_t version() { return std::stoll(db.scalar("SELECT version FROM app_personalization")); }
  Answer save(std::string action, std::int64_t step, std::optional<PersonalizationDraft> draft) {
    return save_personalization({version(), std::move(action), step, std::move(draft)}, db.handle());
  }
  std::string row() {
    // Joins every stored column into one string so a test can show that a refused call changed
    // nothing. coalesce keeps a NULL draft from making the whole concatenation NULL.
    return db.scalar("SELECT status||'|'||step||'|'||version||'|'||settings||'|'||coalesce(draft,'NULL') FROM app_personalization");
  }
  test::MigratedDb db;
};

// A fresh database reports a new installation at version 1 with the default settings and no draft.
TEST_F(PersonalizationCommands, FreshDatabase) {
  const auto state = load_personalization(db.handle());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->dump(),
            R"({"installation_kind":"new","status":"not_started","step":0,"settings":{"profile":null,"services":[],"favorite_ids":[],"home":"overview","shortcuts":["inspections","estimates","customers","vehicles"],"highlights":[],"checklist":"general","map_first":false},"draft":null,"specialties":[],"version":1,"completed_at":null})");
}

TEST_F(PersonalizationCommands, DraftAndDeferKeepTheStoredDraft) {
  auto draft = valid_draft();
  draft.settings.profile.reset();                  // allowed while drafting
  draft.workshop.name = std::string(480, 'n');      // byte ceiling, not the workshop rules
  // Each accepted save raises the version by one: from 1 to 2 here, then to 3 after defer.
  const auto saved = save("draft", 2, draft);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["status"], "in_progress");
  EXPECT_EQ((*saved)["step"], 2);
  EXPECT_EQ((*saved)["version"], 2);
  EXPECT_EQ(db.scalar("SELECT draft FROM app_personalization"), serialize_personalization_draft(draft));

  // defer sends no draft, so the stored one is kept, and settings stay {} until completion writes
  // them.
  const auto deferred = save("defer", 3, std::nullopt);
  ASSERT_TRUE(deferred) << deferred.error();
  EXPECT_EQ((*deferred)["status"], "deferred");
  EXPECT_EQ((*deferred)["step"], 3);
  EXPECT_EQ((*deferred)["version"], 3);
  EXPECT_EQ(db.scalar("SELECT draft FROM app_personalization"), serialize_personalization_draft(draft));
  EXPECT_EQ(db.scalar("SELECT settings FROM app_personalization"), "{}");

  // Completion applies the workshop rules the draft was spared.
  draft.settings.profile = "bodywork";
  // The 480-byte name passed the draft ceiling, but completion allows only 2 to 120 characters.
  EXPECT_EQ(save("complete", 5, draft).error(), "Nome da oficina: informe entre 2 e 120 caracteres.");
}

TEST_F(PersonalizationCommands, CompleteWritesEverythingAndBumpsTheVersionAsTheTriggersSay) {
  // Both saved specialties, ac and tires, are removed and all three new ones inserted, tires
  // included, which gives the +2 and +3 below.
  ASSERT_TRUE(registers::save_specialties({{"ac", "tires"}}, db.handle()));
  const auto before = version();
  auto draft = valid_draft();
  // The padded, upper-case input comes back trimmed and with the e-mail lowercased.
  draft.workshop = {"  Oficina Boa ", " (11) 3456-7890 ", " A@B.COM ", "Rua", std::nullopt};
  draft.specialties = {"paint", "bodywork", "tires"};
  const auto completed = save_personalization({before, "complete", 0, draft}, db.handle());
  ASSERT_TRUE(completed) << completed.error();
  // +1 workshop, +2 specialties removed, +3 inserted, +1 final update.
  EXPECT_EQ((*completed)["version"], before + 7);
  EXPECT_EQ((*completed)["status"], "completed");
  EXPECT_EQ((*completed)["step"], 5);
  EXPECT_TRUE((*completed)["draft"].is_null());
  EXPECT_TRUE((*completed)["completed_at"].is_string());
  // Specialties come back in alphabetical order, not in the draft's order.
  EXPECT_EQ((*completed)["specialties"].dump(), R"(["bodywork","paint","tires"])");
  EXPECT_EQ(*registers::read_workshop(db.handle()), (registers::Workshop{"Oficina Boa", "(11) 3456-7890", "a@b.com", "Rua", std::nullopt}));
  EXPECT_EQ(db.scalar("SELECT settings FROM app_personalization"), serialize_settings(draft.settings));

  // A page still holding the old version is refused and nothing changes.
  const auto stale_row = row();
  EXPECT_EQ(save_personalization({before, "draft", 1, valid_draft()}, db.handle()).error(), kVersionChanged);
  EXPECT_EQ(row(), stale_row);
  // The refused save leaves no transaction open: autocommit is on again.
  EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));

  // A workshop save elsewhere makes the page's version stale too.
  const auto current = version();
  // A workshop save outside the assistant also raises the personalization version, so current is
  // stale afterwards.
  ASSERT_TRUE(registers::save_workshop({"Outra Oficina", "", "", "", std::nullopt}, db.handle()));
  EXPECT_EQ(save_personalization({current, "defer", 1, std::nullopt}, db.handle()).error(), kVersionChanged);

  // Completion with no specialties leaves the set empty; a draft after completion reopens it.
  auto empty = valid_draft();
  empty.specialties.clear();
  // Highlights are cleared too because a highlight must be one of the chosen specialties.
  empty.settings.highlights.clear();
  ASSERT_TRUE(save("complete", 5, empty));
  EXPECT_EQ(db.scalar("SELECT count(*) FROM workshop_specialties"), "0");
  // A draft after completion sets the status back to in_progress and returns the settings as sent.
  const auto reopened = save("draft", 1, empty);
  ASSERT_TRUE(reopened);
  EXPECT_EQ((*reopened)["status"], "in_progress");
  EXPECT_EQ((*reopened)["settings"].dump(), settings_to_json(empty.settings).dump());
}

// Steps outside 0 to 5 and a wrongly cased action are refused. The byte ceilings are 480 for the
// name, 2000 for the address and 2800000 for the logo. At most 6 distinct shortcuts and 100
// services or favourites are allowed. A service id must be non-empty and at most 80 bytes, a
// description non-blank (U+3000 counts as blank) and at most 500 bytes, and a label at most 80
// bytes. A custom service needs a non-blank label, and multiservice is not a service category.
TEST_F(PersonalizationCommands, EveryRefusalHasItsSentenceAndChangesNothing) {
  using Edit = void (*)(PersonalizationDraft&);
  struct Case {
    const char* what;
    const char* action;
    std::int64_t step;
    Edit edit;  // nullptr: no draft sent
    const char* sentence;
  } cases[] = {
      {"step 6", "complete", 6, [](PersonalizationDraft&) {}, "Ação inválida."},
      {"step -1", "defer", -1, nullptr, "Ação inválida."},
      {"unknown action", "Complete", 1, [](PersonalizationDraft&) {}, "Ação inválida."},
      {"draft without draft", "draft", 1, nullptr, "Configuração ausente."},
      {"complete without draft", "complete", 1, nullptr, "Configuração ausente."},
      {"draft byte ceiling", "draft", 1, [](PersonalizationDraft& d) { d.workshop.name = std::string(481, 'n'); }, "Dados da oficina excedem os limites."},
      {"draft address ceiling", "defer", 1, [](PersonalizationDraft& d) { d.workshop.address = std::string(2001, 'a'); }, "Dados da oficina excedem os limites."},
      {"draft logo ceiling", "draft", 1, [](PersonalizationDraft& d) { d.workshop.logo = std::string(2'800'001, 'l'); }, "Dados da oficina excedem os limites."},
      {"workshop rules on completion", "complete", 5, [](PersonalizationDraft& d) { d.workshop.email = "x@y"; }, "Informe um e-mail válido."},
      {"no profile on completion", "complete", 5, [](PersonalizationDraft& d) { d.settings.profile.reset(); }, "Selecione a atividade principal."},
      {"unknown profile", "draft", 1, [](PersonalizationDraft& d) { d.settings.profile = "paint"; }, "Perfil inválido."},
      {"repeated specialty", "draft", 1, [](PersonalizationDraft& d) { d.specialties.push_back("paint"); }, "Seleção inválida ou duplicada."},
      {"unknown highlight", "draft", 1, [](PersonalizationDraft& d) { d.settings.highlights = {"labor"}; }, "Seleção inválida ou duplicada."},
      {"seven shortcuts", "draft", 1, [](PersonalizationDraft& d) { d.settings.shortcuts = {"overview", "customers", "vehicles", "employees", "inspections", "estimates", "agenda"}; }, "Seleção inválida ou duplicada."},
      {"repeated shortcut", "draft", 1, [](PersonalizationDraft& d) { d.settings.shortcuts = {"agenda", "agenda"}; }, "Seleção inválida ou duplicada."},
      {"settings as home", "draft", 1, [](PersonalizationDraft& d) { d.settings.home = "settings"; }, "Preferências inválidas."},
      {"item key as checklist", "draft", 1, [](PersonalizationDraft& d) { d.settings.checklist = "mechanical_1"; }, "Preferências inválidas."},
      {"highlight outside specialties", "draft", 1, [](PersonalizationDraft& d) { d.settings.highlights = {"ac"}; }, "Preferências inválidas."},
      {"101 services", "draft", 1, [](PersonalizationDraft& d) { for (int i = 0; i < 101; ++i) d.settings.services.push_back({"s" + std::to_string(i), "labor", "x", ""}); }, "Limite de serviços excedido."},
      {"101 favourites", "draft", 1, [](PersonalizationDraft& d) { d.settings.favorite_ids.assign(101, "service-001"); }, "Limite de serviços excedido."},
      {"repeated service id", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{"a", "labor", "x", ""}, {"a", "paint", "y", ""}}; }, "Serviço inválido ou duplicado."},
      {"empty service id", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{"", "labor", "x", ""}}; }, "Serviço inválido ou duplicado."},
      {"service id of 81 bytes", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{std::string(81, 'i'), "labor", "x", ""}}; }, "Serviço inválido ou duplicado."},
      {"multiservice category", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{"a", "multiservice", "x", ""}}; }, "Serviço inválido ou duplicado."},
      {"blank description", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{"a", "labor", " \u3000 ", ""}}; }, "Serviço inválido ou duplicado."},
      {"long description", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{"a", "labor", std::string(501, 'd'), ""}}; }, "Serviço inválido ou duplicado."},
      {"long label", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{"a", "labor", "x", std::string(81, 'l')}}; }, "Serviço inválido ou duplicado."},
      {"custom without label", "draft", 1, [](PersonalizationDraft& d) { d.settings.services = {{"a", "custom", "x", "  "}}; }, "Serviço inválido ou duplicado."},
      {"unknown favourite", "draft", 1, [](PersonalizationDraft& d) { d.settings.favorite_ids = {"mine"}; }, "Serviço favorito indisponível."},
      {"repeated favourite", "draft", 1, [](PersonalizationDraft& d) { d.settings.favorite_ids = {"service-007", "service-007"}; }, "Serviço favorito indisponível."},
  };
  // before is taken once, so every case is compared against the same untouched row, version
  // included.
  const auto before = row();
  for (const auto& c : cases) {
    std::optional<PersonalizationDraft> draft;
    if (c.edit) {
      draft = valid_draft();
      c.edit(*draft);
    }
    // save() sends the current version, so only the case's own rule can cause the refusal.
    const auto answer = save(c.action, c.step, draft);
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error(), c.sentence) << c.what;
  }
  EXPECT_EQ(row(), before);
}

// Each edit sits at or just inside a limit from the refusal table and must pass full completion.
// The cases are six shortcuts, 100 services, a built-in favourite, a custom service that reuses a
// built-in id and is then a valid favourite, and a template code as checklist.
TEST_F(PersonalizationCommands, AcceptedEdges) {
  using Edit = void (*)(PersonalizationDraft&);
  const Edit accepted[] = {
      [](PersonalizationDraft& d) { d.settings.shortcuts = {"overview", "customers", "vehicles", "employees", "inspections", "estimates"}; },
      [](PersonalizationDraft& d) { for (int i = 0; i < 100; ++i) d.settings.services.push_back({"s" + std::to_string(i), "labor", "x", ""}); },
      [](PersonalizationDraft& d) { d.settings.favorite_ids = {"service-007"}; },
      [](PersonalizationDraft& d) { d.settings.services = {{"service-001", "custom", "Minha", "Própria"}}; d.settings.favorite_ids = {"service-001"}; },
      [](PersonalizationDraft& d) { d.settings.checklist = "mechanical"; },
  };
  for (const auto edit : accepted) {
    auto draft = valid_draft();
    edit(draft);
    const auto answer = save("complete", 5, draft);
    EXPECT_TRUE(answer) << answer.error();
  }
}

TEST_F(PersonalizationCommands, UnreadableStoredDraftFailsTheLoadButCompleteRepairsIt) {
  // The stored draft repeats the specialties key, so it does not parse, and load reports a storage
  // failure. complete still succeeds with a new draft and sets the stored draft to NULL.
  db.exec(R"(UPDATE app_personalization SET draft='{"workshop":{"name":"a","phone":"","email":"","address":""},"specialties":[],"specialties":[],"settings":{}}' WHERE id=1)");
  EXPECT_EQ(load_personalization(db.handle()).error(), "Não foi possível acessar o banco local. Os dados não foram confirmados.");
  const auto completed = save("complete", 5, valid_draft());
  ASSERT_TRUE(completed) << completed.error();
  EXPECT_TRUE((*completed)["draft"].is_null());
}

}  // namespace
}  // namespace velno::personalization
