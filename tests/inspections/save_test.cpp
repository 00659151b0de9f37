// save_inspection through the real dispatcher: what a save writes, the history rows it appends,
// and its refusals, each leaving the inspection tables exactly as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inspection_fixture.hpp"

namespace velno::test {
namespace {

using Json = nlohmann::json;

// Drives save_inspection through the fixture's dispatcher and checks both the detail it answers
// and the rows it leaves behind. SaveInspection adds two helpers: history(), which reads
// inspection_history oldest first as action|actor|detail strings, and create(), which requires the
// save to succeed. Each test builds its input from new_input, or from edit_input of a freshly
// fetched detail, then saves it and compares history rows and stored columns. Refusal cases dump
// inspection_tables() before the call and expect the same dump afterwards, so a partial write on
// any error path fails the test. The damage and photo ids are fixed so the expected history JSON
// can name them literally.
constexpr auto kDamageA = "d0000000-0000-4000-8000-00000000000a";
constexpr auto kDamageB = "d0000000-0000-4000-8000-00000000000b";
constexpr auto kPhotoRow = "f0000000-0000-4000-8000-000000000001";
constexpr auto kArchivedEmployee = "e0000000-0000-4000-8000-000000000002";

// Panel and severity default to JSON null, so a damage can be saved with neither. DamageEvents
// relies on this: damage B then gets a damage_added row with no body_panel_changed or
// severity_changed row after it.
Json damage_json(const char* id, Json panel = nullptr, Json severity = nullptr, const char* kind = "Amassado") {
  return {{"id", id},           {"region", "Frente"}, {"kind", kind},         {"description", "Amassado na porta"},
          {"notes", ""},        {"body_panel_code", panel}, {"severity", severity}};
}

// Keeps no state of its own, so every helper queries the database afresh and repeated history()
// calls see rows written between them.
class SaveInspection : public InspectionCommands {
 protected:
  // The history of the inspection as "action|actor|detail" lines, oldest first.
  std::vector<std::string> history(const std::string& id) {
    std::vector<std::string> rows;
    // json_group_array folds every matching row into one JSON array text, so scalar can return it
    // as a single value. The inner ORDER BY sequence gives the oldest-first order, and an
    // inspection with no history yields an empty array.
    const auto all = Json::parse(scalar("SELECT json_group_array(action||'|'||actor||'|'||detail) FROM "
                                        "(SELECT * FROM inspection_history WHERE inspection_id='" + id +
                                        "' ORDER BY sequence)"));
    for (const auto& row : all) rows.push_back(row.get<std::string>());
    return rows;
  }
  // Saves a new inspection that must succeed and answers its detail.
  nlohmann::ordered_json create(const Json& input) { return ok("save_inspection", input); }
};

TEST_F(SaveInspection, NewDraftIsCreatedAtVersionTwoUnderTheEmployeesName) {
  Json input = new_input();
  // The typed responsible is expected to be replaced by the employee's registered name, because
  // employee_id names an active employee. The unknown key must be dropped without raising an
  // error.
  input["responsible"] = "typed over";
  input["unknown"] = {{"ignored", true}};
  const auto detail = create(input);
  const std::string id = detail["id"];
  // 36 characters with '4' at index 14 is the version digit of a canonical version-4 UUID text, so
  // the id is generated by the command and not taken from the input.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  // This is the first inspection in the fixture, so it gets number 1; the last check in this test
  // expects the next new draft to get 2.
  EXPECT_EQ(detail["number"], 1);
  // A brand-new draft answers version 2, and each later save adds one, as the re-save below shows
  // with 3.
  EXPECT_EQ(detail["version"], 2);
  EXPECT_EQ(detail["status"], "draft");
  EXPECT_EQ(detail["responsible"], kEmployeeName);
  EXPECT_TRUE(detail["checklist_template"].is_null());
  // Checks the stored column as well as the answer: with no template named, the column must be SQL
  // NULL, not a JSON "null" text.
  EXPECT_EQ(scalar("SELECT checklist_template IS NULL FROM inspections"), "1");
  // The created row's detail is the normalized input with its keys in sorted order. It holds 13
  // checklist items, all unchecked, no damages or photos, and the employee's name as responsible.
  // The ignored unknown key does not appear.
  EXPECT_EQ(history(id),
            std::vector<std::string>{
                std::string("created|Ana Souza|") +
                R"({"checklist":[{"item_key":"keys","notes":"","state":"unchecked"},{"item_key":"documents","notes":"","state":"unchecked"},)"
                R"({"item_key":"spare","notes":"","state":"unchecked"},{"item_key":"jack","notes":"","state":"unchecked"},)"
                R"({"item_key":"triangle","notes":"","state":"unchecked"},{"item_key":"hubcaps","notes":"","state":"unchecked"},)"
                R"({"item_key":"mirrors","notes":"","state":"unchecked"},{"item_key":"windshield","notes":"","state":"unchecked"},)"
                R"({"item_key":"glass","notes":"","state":"unchecked"},{"item_key":"headlights","notes":"","state":"unchecked"},)"
                R"({"item_key":"taillights","notes":"","state":"unchecked"},{"item_key":"tires","notes":"","state":"unchecked"},)"
                R"({"item_key":"accessories","notes":"","state":"unchecked"}],"checklist_template":null,"damages":[],)"
                R"("employee_id":"e0000000-0000-4000-8000-000000000001","fuel":"1/2","inspected_at":"2026-03-05T14:30",)"
                R"("mileage":42000,"notes":"","photos":[],"responsible":"Ana Souza","vehicle_id":"a0000000-0000-4000-8000-000000000001"})"});
  // Re-saving unchanged writes only "saved" and raises the version by one.
  const auto again = ok("save_inspection", edit_input(detail));
  EXPECT_EQ(again["version"], 3);
  EXPECT_EQ(history(id).size(), 2u);
  // The saved row carries the same sorted-key form as the created row, beginning with the
  // checklist.
  EXPECT_TRUE(history(id)[1].starts_with("saved|Ana Souza|{\"checklist\":"));
  // Numbers are given out per new inspection, so the second create gets 2 however many times the
  // first was saved.
  EXPECT_EQ(create(new_input())["number"], 2);
}

TEST_F(SaveInspection, TemplateIsFrozenByTheFirstSave) {
  Json input = new_input();
  // A template is named only by code and version; the save expands it into the full template, with
  // name and items, which is then stored on the row.
  input["checklist_template"] = {{"code", "general"}, {"version", 1}};
  const auto detail = create(input);
  EXPECT_EQ(detail["checklist_template"]["code"], "general");
  // 13 items, the same count as the default checklist in the creation history of the previous
  // test.
  EXPECT_EQ(detail["checklist_template"]["items"].size(), 13u);
  EXPECT_TRUE(scalar("SELECT checklist_template FROM inspections").starts_with(
      R"({"code":"general","name":"Recebimento geral","version":1,"items":[{"key":"keys","label":)"));
  // History keeps the reference as sent, {code, version}, and not the expanded template that is
  // stored on the row.
  EXPECT_TRUE(history(detail["id"])[0].find(R"("checklist_template":{"code":"general","version":1})") != std::string::npos);

  Json other = edit_input(detail);
  // Clearing the template of a draft that has one is refused with the same sentence as naming a
  // different template.
  other["checklist_template"] = nullptr;
  EXPECT_EQ(call("save_inspection", other), "err:O modelo da vistoria já foi fixado. Crie outra vistoria para outro modelo.");
  // A frozen text that no longer reads back.
  sql_past_template_freeze("UPDATE inspections SET checklist_template='{\"code\":\"general\"}'");
  // A stored template with no version or items is refused by both save and get, and each answers a
  // different sentence.
  EXPECT_EQ(call("save_inspection", edit_input(detail)), "err:Modelo inválido.");
  EXPECT_EQ(call("get_inspection", Json{{"id", detail["id"]}}), "err:Modelo de checklist inválido.");

  // Without a template, later saves must name none either.
  const auto plain = create(new_input());
  Json named = edit_input(plain);
  named["checklist_template"] = {{"code", "general"}, {"version", 1}};
  // The freeze holds in both directions: a draft created without a template cannot name one later.
  EXPECT_EQ(call("save_inspection", named), "err:O modelo da vistoria já foi fixado. Crie outra vistoria para outro modelo.");
}

TEST_F(SaveInspection, ResponsibleRule) {
  // A draft with a free-text responsible, stored before the employee register existed.
  Json without_employee = new_input();
  without_employee.erase("employee_id");
  // Created with no employee and an empty responsible. The UPDATE below has no WHERE clause and
  // touches only this draft, because it is still the only inspection.
  const std::string legacy = create(without_employee)["id"];
  sql("UPDATE inspections SET responsible='Carlos (antigo)'");
  // A draft whose employee was archived after it was chosen.
  const std::string kept = create(new_input())["id"];
  // Adds a second employee, points the kept draft at it, then archives that employee. This reaches
  // a state the save command would refuse to create directly.
  sql(std::string("INSERT INTO employees(id,name) VALUES('") + kArchivedEmployee + "','Bruno Reis');"
      "UPDATE inspections SET employee_id='" + kArchivedEmployee + "',responsible='Bruno Reis' WHERE id='" + kept + "';"
      "UPDATE employees SET archived_at='2026-01-01T00:00:00.000Z' WHERE id='" + kArchivedEmployee + "'");
  // The record that saves a stored draft again, changed by `change`.
  const auto current = [&](const std::string& id, std::function<void(Json&)> change) {
    return [this, id, change] {
      Json in = edit_input(ok("get_inspection", Json{{"id", id}}));
      change(in);
      return in;
    };
  };
  // Rows run in order and their successes persist. Each row has a name, a deferred input builder,
  // and either the responsible expected in the answer or the expected error.
  const struct {
    const char* name;
    std::function<Json()> input;
    std::string answer;  // the responsible saved, or "err:<sentence>"
  } rows[] = {
      {"new, no employee, empty", [&] { return without_employee; }, ""},
      {"new, no employee, typed", [&] { Json in = without_employee; in["responsible"] = "Zé"; return in; },
       "err:O responsável deve ser selecionado no cadastro de funcionários."},
      {"new, active employee", [] { return new_input(); }, kEmployeeName},
      {"new, archived employee", [] { Json in = new_input(); in["employee_id"] = kArchivedEmployee; return in; },
       "err:Selecione um funcionário ativo cadastrado."},
      {"new, unknown employee",
       [] { Json in = new_input(); in["employee_id"] = "e0000000-0000-4000-8000-0000000000ff"; return in; },
       "err:Selecione um funcionário ativo cadastrado."},
      {"legacy text kept", current(legacy, [](Json&) {}), "Carlos (antigo)"},
      {"legacy text changed", current(legacy, [](Json& in) { in["responsible"] = "Carlos"; }),
       "err:O responsável deve ser selecionado no cadastro de funcionários."},
      {"legacy text cleared", current(legacy, [](Json& in) { in["responsible"] = ""; }), ""},
      {"archived employee kept", current(kept, [](Json&) {}), "Bruno Reis"},
      {"archived employee chosen anew", current(legacy, [](Json& in) { in["employee_id"] = kArchivedEmployee; }),
       "err:Selecione um funcionário ativo cadastrado."},
      {"active employee replaces the typed name", current(legacy, [](Json& in) {
         // Both fields are set; the employee wins, and the typed text is replaced by the
         // employee's registered name.
         in["employee_id"] = kEmployeeId;
         in["responsible"] = "typed";
       }), kEmployeeName},
  };
  // The legacy draft is saved three times successfully, by the kept, cleared and replaced rows;
  // its refusals write nothing. The final actor check therefore sees the created row followed by
  // those three saves.
  for (const auto& row : rows) {
    const Json input = row.input();
    // The snapshot is taken after the input is built, so a refusal must leave unchanged even the
    // rows that the previous successful row wrote.
    const std::string before = inspection_tables();
    const std::string answer = call("save_inspection", input);
    if (row.answer.starts_with("err:")) {
      EXPECT_EQ(answer, row.answer) << row.name;
      EXPECT_EQ(inspection_tables(), before) << row.name;
    } else {
      // ASSERT ends the test on an unexpected error, since later rows read drafts that this save
      // was meant to change.
      ASSERT_TRUE(answer.starts_with("ok:")) << row.name << " -> " << answer;
      // substr(3) strips the three-character "ok:" prefix before the answer is parsed.
      EXPECT_EQ(Json::parse(answer.substr(3))["responsible"], row.answer) << row.name;
    }
  }
  // Every row of one save carries the name it wrote; an empty one is stored "Não informado".
  EXPECT_EQ(scalar("SELECT group_concat(actor,',') FROM (SELECT actor FROM inspection_history WHERE inspection_id='" +
                   legacy + "' ORDER BY sequence)"),
            "Não informado,Carlos (antigo),Não informado,Ana Souza");
}

TEST_F(SaveInspection, DamageEvents) {
  Json input = new_input();
  // Damage A has both a panel and a severity; damage B has neither.
  input["damages"] = {damage_json(kDamageA, "DoorFrontLeft", "moderate"), damage_json(kDamageB)};
  auto detail = create(input);
  const std::string id = detail["id"];
  // A new damage with a panel and a severity produces damage_added, then separate
  // body_panel_changed and severity_changed rows, each from null. Damage B produces only
  // damage_added. The created row comes after the damage rows; it is checked below only by its
  // prefix, because its full detail is long.
  EXPECT_EQ(history(id),
            (std::vector<std::string>{
                R"(damage_added|Ana Souza|{"body_panel_code":"DoorFrontLeft","severity":"moderate","id":"d0000000-0000-4000-8000-00000000000a","region":"Frente","kind":"Amassado","description":"Amassado na porta","notes":""})",
                R"(body_panel_changed|Ana Souza|{"after":"DoorFrontLeft","before":null,"damage_id":"d0000000-0000-4000-8000-00000000000a"})",
                R"(severity_changed|Ana Souza|{"after":"moderate","before":null,"damage_id":"d0000000-0000-4000-8000-00000000000a"})",
                R"(damage_added|Ana Souza|{"body_panel_code":null,"severity":null,"id":"d0000000-0000-4000-8000-00000000000b","region":"Frente","kind":"Amassado","description":"Amassado na porta","notes":""})",
                history(id).back()}));
  EXPECT_TRUE(history(id).back().starts_with("created|"));

  // Only the severity changes: the whole damage before and after, then the severity.
  add_photo_row(id, kPhotoRow, 0);
  sql("UPDATE inspection_photos SET damage_id='" + std::string(kDamageA) + "'");
  detail = ok("get_inspection", Json{{"id", id}});
  Json edit = edit_input(detail);
  // Only the severity changes. The damage_updated row holds both whole damages with sorted keys,
  // unlike damage_added's order, and is followed by severity_changed and the closing saved row: 5
  // earlier rows plus 3 makes 8.
  edit["damages"][0]["severity"] = "severe";
  detail = ok("save_inspection", edit);
  auto rows = history(id);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[5],
            R"(damage_updated|Ana Souza|{"after":{"body_panel_code":"DoorFrontLeft","description":"Amassado na porta","id":"d0000000-0000-4000-8000-00000000000a","kind":"Amassado","notes":"","region":"Frente","severity":"severe"},)"
            R"("before":{"body_panel_code":"DoorFrontLeft","description":"Amassado na porta","id":"d0000000-0000-4000-8000-00000000000a","kind":"Amassado","notes":"","region":"Frente","severity":"moderate"}})");
  EXPECT_EQ(rows[6], R"(severity_changed|Ana Souza|{"after":"severe","before":"moderate","damage_id":"d0000000-0000-4000-8000-00000000000a"})");
  EXPECT_TRUE(rows[7].starts_with("saved|"));

  // The photo moves from A to B and A is dropped in the same save: relinked before removed.
  edit = edit_input(detail);
  edit["photos"][0]["damage_id"] = kDamageB;
  // erase(0) removes index 0, damage A, which leaves B as the only damage.
  edit["damages"].erase(0);
  detail = ok("save_inspection", edit);
  rows = history(id);
  // Adds 4 rows: unlink, link, removal and saved. The unlink from A has to come before A's
  // removal, because the schema refuses to remove a damage that still has photos.
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[8], R"(damage_photo_unlinked|Ana Souza|{"damage_id":"d0000000-0000-4000-8000-00000000000a","photo_id":"f0000000-0000-4000-8000-000000000001"})");
  EXPECT_EQ(rows[9], R"(damage_photo_linked|Ana Souza|{"damage_id":"d0000000-0000-4000-8000-00000000000b","photo_id":"f0000000-0000-4000-8000-000000000001"})");
  EXPECT_EQ(rows[10], R"(damage_removed|Ana Souza|{"body_panel_code":"DoorFrontLeft","severity":"severe","id":"d0000000-0000-4000-8000-00000000000a","region":"Frente","kind":"Amassado","description":"Amassado na porta","notes":""})");
  EXPECT_TRUE(rows[11].starts_with("saved|"));
  EXPECT_EQ(detail["damages"].size(), 1u);
  EXPECT_EQ(detail["photos"][0]["damage_id"], kDamageB);
  // Removal is soft: the row stays with removed_at set, because the schema refuses physical
  // deletes of damages.
  EXPECT_EQ(scalar("SELECT removed_at IS NOT NULL FROM inspection_damages WHERE id='" + std::string(kDamageA) + "'"), "1");

  // A removed damage's id cannot come back, here or on another inspection.
  const std::string before = inspection_tables();
  edit = edit_input(detail);
  // Reusing A's id here is refused, and so is using B's id on a new draft, since B belongs to the
  // first inspection. Both answer the same sentence.
  edit["damages"].push_back(damage_json(kDamageA));
  EXPECT_EQ(call("save_inspection", edit), "err:Avaria pertence a outra vistoria ou foi removida. Reabra o registro.");
  Json elsewhere = new_input();
  elsewhere["damages"] = {damage_json(kDamageB)};
  EXPECT_EQ(call("save_inspection", elsewhere), "err:Avaria pertence a outra vistoria ou foi removida. Reabra o registro.");
  // Neither refusal writes anything, not even the inspection row the new draft would have created.
  EXPECT_EQ(inspection_tables(), before);
}

TEST_F(SaveInspection, GuardsAndRefusalsLeaveEverythingAsItWas) {
  const auto draft = create(new_input());
  const std::string id = draft["id"];
  // A photo is present, so the photo-set rows have something to diverge from.
  add_photo_row(id, kPhotoRow, 0);
  const auto detail = ok("get_inspection", Json{{"id", id}});
  const auto edit = edit_input(detail);
  // One snapshot serves all rows, because every row is a refusal and the tables must match it
  // after each call.
  const std::string before = inspection_tables();
  // Row order records precedence: invalid fuel is reported even when expected_version is missing,
  // so field validation comes before the version check. A client-chosen id answers "not found" on
  // an edit, but on a new input without a version it answers "version missing" first. An unknown
  // template version on a new draft is refused as unavailable.
  const struct {
    const char* name;
    Json input;
    const char* sentence;
  } rows[] = {
      {"validation first", [&] { Json in = edit; in["fuel"] = "cheio"; in.erase("expected_version"); return in; }(),
       "Selecione uma opção válida."},
      {"no version", [&] { Json in = edit; in.erase("expected_version"); return in; }(), "Versão ausente."},
      {"client-made id", [&] { Json in = edit; in["id"] = "0a000000-0000-4000-8000-000000000000"; return in; }(),
       "Vistoria não encontrada."},
      {"client-made id without version",
       [&] { Json in = new_input(); in["id"] = "0a000000-0000-4000-8000-000000000000"; return in; }(), "Versão ausente."},
      {"stale", [&] { Json in = edit; in["expected_version"] = 1; return in; }(),
       "A vistoria mudou em outra janela. Reabra antes de editar."},
      {"photo missing", [&] { Json in = edit; in["photos"] = Json::array(); return in; }(),
       "Fotografias divergentes. Reabra a vistoria."},
      {"photo replaced", [&] { Json in = edit; in["photos"][0]["id"] = "f0000000-0000-4000-8000-000000000009"; return in; }(),
       "Fotografias divergentes. Reabra a vistoria."},
      {"template named later", [&] { Json in = edit; in["checklist_template"] = {{"code", "general"}, {"version", 1}}; return in; }(),
       "O modelo da vistoria já foi fixado. Crie outra vistoria para outro modelo."},
      {"unknown template on a new draft",
       [&] { Json in = new_input(); in["checklist_template"] = {{"code", "general"}, {"version", 9}}; return in; }(),
       "Modelo de checklist indisponível."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call("save_inspection", row.input), std::string("err:") + row.sentence) << row.name;
    EXPECT_EQ(inspection_tables(), before) << row.name;
  }
  // An archived vehicle (an archived owner archives its vehicles first): the draft cannot be
  // saved, even unchanged.
  sql(std::string("UPDATE vehicles SET archived_at='2026-02-01T00:00:00.000Z' WHERE id='") + kVehicleId + "'");
  // Even an unchanged edit is refused while the vehicle is archived. The vehicle is restored
  // afterwards, so the closed-status checks below fail on status alone.
  EXPECT_EQ(call("save_inspection", edit),
            "err:Selecione um veículo e proprietário ativos. O histórico continua disponível para arquivados.");
  EXPECT_EQ(inspection_tables(), before);
  sql(std::string("UPDATE vehicles SET archived_at=NULL WHERE id='") + kVehicleId + "'");

  // Closed inspections are refused as such, with the right version or not.
  sql("UPDATE inspections SET status='cancelled' WHERE id='" + id + "'");
  // The snapshot is taken after the raw status change, so both refusals are compared against the
  // cancelled state.
  const std::string closed = inspection_tables();
  for (const int version : {3, 99}) {
    Json in = edit;
    in["expected_version"] = version;
    EXPECT_EQ(call("save_inspection", in),
              "err:Vistoria encerrada: edição bloqueada. Registre uma nova vistoria para corrigir.");
  }
  // Compared once, after both calls, so neither version value may write anything.
  EXPECT_EQ(inspection_tables(), closed);
}

}  // namespace
}  // namespace velno::test
