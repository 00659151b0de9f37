// transition_inspection through the real dispatcher: completion with its frozen snapshot and
// photo proof, cancellation, and the refusals in their order, each leaving the draft as it was.
#include <gtest/gtest.h>

#include <string>

#include "inspection_fixture.hpp"

namespace velno::test {
namespace {

using Json = nlohmann::json;

// Drives transition_inspection through the fixture's dispatcher on drafts saved by
// save_inspection. It covers completion, cancellation, and the order in which refusals are chosen.
// TransitionInspection builds each request from the version stored at that moment, so requests
// stay current after earlier writes; tests make a request stale by subtracting one. Photo rows are
// added directly, with thumbnail files in the media folder that completion reads. Refusals compare
// inspection_tables() before and after the call.
constexpr auto kPhotoA = "f0000000-0000-4000-8000-00000000000a";
constexpr auto kPhotoB = "f0000000-0000-4000-8000-00000000000b";

class TransitionInspection : public InspectionCommands {
 protected:
  // A saved draft with employee, mileage and fuel; answers its id.
  std::string draft(Json input = new_input()) { return ok("save_inspection", input)["id"]; }
  // coalesce to 0 keeps the query answering for ids that have no row, such as the invalid ids in
  // InputChecksComeFirst.
  std::int64_t version(const std::string& id) {
    return std::stoll(scalar("SELECT coalesce((SELECT version FROM inspections WHERE id='" + id + "'),0)"));
  }
  // expected_version is read when the request is built, so a request built before another write
  // carries a stale version.
  Json transition(const std::string& id, const char* status, const std::string& reason = "", std::string actor = "") {
    return {{"id", id}, {"expected_version", version(id)}, {"status", status}, {"actor", actor}, {"reason", reason}};
  }
};

TEST_F(TransitionInspection, CompletionWithPhotosFreezesTheIdentity) {
  const std::string id = draft();
  add_photo_row(id, kPhotoA, 0);
  add_photo_row(id, kPhotoB, 1);
  // The workshop and employee rows change after the save, so the snapshot and responsible must
  // come from the current rows at completion time.
  sql("UPDATE workshop SET name='Oficina Boa',phone='11 4000-0000',logo='data:image/png;base64,AAAA';"
      "UPDATE employees SET name='Ana S. Lima'");  // renamed after the draft was saved
  const std::string answer = call("transition_inspection", transition(id, "completed", "tudo certo"));
  ASSERT_TRUE(answer.starts_with("ok:")) << answer;
  const auto detail = nlohmann::ordered_json::parse(answer.substr(3));
  EXPECT_EQ(detail["status"], "completed");
  // Created at version 2, plus one for the transition.
  EXPECT_EQ(detail["version"], 3);
  EXPECT_FALSE(detail["completed_at"].is_null());
  EXPECT_EQ(detail["responsible"], "Ana S. Lima");
  EXPECT_EQ(detail["history"].back()["action"], "completed");
  EXPECT_EQ(detail["history"].back()["actor"], "Ana S. Lima");
  EXPECT_EQ(detail["history"].back()["detail"], "tudo certo");
  const std::string stored = scalar("SELECT snapshot FROM inspections WHERE id='" + id + "'");
  // Keys are sorted at every level, and the workshop's address and email are kept as empty
  // strings.
  EXPECT_EQ(stored,
            std::string(R"({"customer":{"document":"12345678901","id":")") + kCustomerId +
                R"(","name":"Maria Lima","phone":"11 5555-0000"},"responsible":{"employee_id":")" + kEmployeeId +
                R"(","name":"Ana S. Lima"},"vehicle":{"brand":"Fiat","color":"Prata","id":")" + kVehicleId +
                R"(","model":"Uno","plate":"ABC1D23","year":2015},"workshop":{"address":"","email":"",)"
                R"("logo":"data:image/png;base64,AAAA","name":"Oficina Boa","phone":"11 4000-0000"}})");
  // The answered snapshot, dumped, matches the stored text byte for byte.
  EXPECT_EQ(detail["snapshot"].dump(), stored);

  // The snapshot is the one the whole workspace gives for this vehicle and its customer.
  const auto workspace = Json::parse(call("load_workspace").substr(3));
  Json expected = Json::parse(stored);
  // Compared field by field with load_workspace, so any difference in field names or formatting
  // between the two shows up here.
  for (const auto& vehicle : workspace["vehicles"]) {
    if (vehicle["id"] != kVehicleId) continue;
    for (const char* key : {"brand", "color", "id", "model", "plate", "year"}) EXPECT_EQ(expected["vehicle"][key], vehicle[key]);
    for (const auto& customer : workspace["customers"]) {
      if (customer["id"] != vehicle["customer_id"]) continue;
      for (const char* key : {"document", "id", "name", "phone"}) EXPECT_EQ(expected["customer"][key], customer[key]);
    }
  }
  EXPECT_EQ(expected["workshop"], workspace["workshop"]);

  // A second transition (another window) is refused and writes nothing.
  const std::string before = inspection_tables();
  // The request carries the current version, so this refusal comes from the closed status and not
  // from staleness.
  EXPECT_EQ(call("transition_inspection", transition(id, "cancelled", "engano")),
            "err:Vistoria encerrada: edição bloqueada. Registre uma nova vistoria para corrigir.");
  EXPECT_EQ(inspection_tables(), before);
  // And the database is free for the next command: no lock was left held.
  EXPECT_TRUE(call("list_inspections").starts_with("ok:[{"));
}

TEST_F(TransitionInspection, CompletionRefusalsInOrder) {
  const std::string id = draft();
  add_photo_row(id, kPhotoA, 0);
  const auto& media = media_folder();
  // Rows run in order against one draft. Each row sets up its failure, checks the answer and the
  // unchanged tables, then undoes the setup and rewrites the thumbnail. Together they fix
  // precedence: missing draft values, then an archived vehicle or customer, then a missing
  // thumbnail, then a stale version.
  const struct {
    const char* name;
    const char* setup;       // SQL behind the program's back, or ""
    bool remove_thumbnail;   // the thumbnail file of photo A is gone
    bool stale;              // the page holds an older version
    const char* undo;
    const char* sentence;
  } rows[] = {
      {"missing draft values beat a stale version",
       "UPDATE inspections SET fuel='Não informado'", true, true, "UPDATE inspections SET fuel='1/2'",
       "Para concluir, selecione um funcionário ativo e informe quilometragem e combustível."},
      {"fuel not informed beats an archived vehicle",
       "UPDATE inspections SET fuel='Não informado'; UPDATE vehicles SET archived_at='2026-03-01T00:00:00.000Z'", true, true,
       "UPDATE inspections SET fuel='1/2'; UPDATE vehicles SET archived_at=NULL",
       "Para concluir, selecione um funcionário ativo e informe quilometragem e combustível."},
      {"no mileage", "UPDATE inspections SET mileage=NULL", false, false, "UPDATE inspections SET mileage=42000",
       "Para concluir, selecione um funcionário ativo e informe quilometragem e combustível."},
      {"archived vehicle beats an unreadable thumbnail", "UPDATE vehicles SET archived_at='2026-03-01T00:00:00.000Z'",
       true, true, "UPDATE vehicles SET archived_at=NULL", "Restaure o veículo e cliente antes de concluir."},
      {"archived customer and vehicle",
       "UPDATE vehicles SET archived_at='2026-03-01T00:00:00.000Z'; UPDATE customers SET archived_at='2026-03-01T00:00:00.000Z'",
       false, false, "UPDATE customers SET archived_at=NULL; UPDATE vehicles SET archived_at=NULL",
       "Restaure o veículo e cliente antes de concluir."},
      {"unreadable thumbnail beats a stale version", "", true, true, "",
       "Fotografia ausente. Restaure o backup completo."},
      {"stale version", "", false, true, "", "A vistoria mudou em outra janela. Reabra antes de editar."},
      {"employee archived after the draft was saved", "UPDATE employees SET archived_at='2026-03-01T00:00:00.000Z'",
       false, false, "UPDATE employees SET archived_at=NULL", "Selecione um funcionário ativo antes de concluir."},
  };
  for (const auto& row : rows) {
    if (*row.setup) sql(row.setup);
    // The thumbnail file is named after the photo id with ".thumb.jpg".
    const auto thumbnail = media / (std::string(kPhotoA) + ".thumb.jpg");
    if (row.remove_thumbnail) std::filesystem::remove(thumbnail);
    Json input = transition(id, "completed");
    // One below the current version makes the request stale.
    if (row.stale) input["expected_version"] = version(id) - 1;
    const std::string before = inspection_tables();
    EXPECT_EQ(call("transition_inspection", input), std::string("err:") + row.sentence) << row.name;
    EXPECT_EQ(inspection_tables(), before) << row.name;
    if (*row.undo) sql(row.undo);
    // Rewritten with plain text; the final completion succeeds with it, so completion does not
    // need a decodable image.
    if (row.remove_thumbnail) write_file(thumbnail, "thumb");
  }
  // After every undo the draft completes, which shows that each refusal came from its own setup.
  EXPECT_TRUE(call("transition_inspection", transition(id, "completed")).starts_with("ok:"));
}

TEST_F(TransitionInspection, InputChecksComeFirst) {
  const std::string id = draft();
  const std::string before = inspection_tables();
  // Built up front, since nothing here writes. Status is matched exactly, so "draft" and
  // "Completed" are refused. The limits are 120 characters for the actor and 1000 for the reason,
  // and the embedded NUL is refused with the length sentence although it is 3 bytes. A blank or
  // whitespace-only reason is refused on cancel. "x" is not a valid id, while a well-formed
  // unknown id answers the database-access sentence.
  const struct {
    Json input;
    const char* sentence;
  } rows[] = {
      {transition(id, "draft"), "Selecione uma opção válida."},
      {transition(id, "Completed"), "Selecione uma opção válida."},
      {transition(id, "completed", "", std::string(121, 'a')), "Texto inválido: limite de 120 caracteres."},
      {transition(id, "cancelled", std::string(1001, 'm')), "Texto inválido: limite de 1000 caracteres."},
      {transition(id, "cancelled", std::string("a\0b", 3)), "Texto inválido: limite de 1000 caracteres."},
      {transition(id, "cancelled", ""), "Informe responsável e motivo do cancelamento, quando aplicável."},
      {transition(id, "cancelled", " \t\n "), "Informe responsável e motivo do cancelamento, quando aplicável."},
      {transition("x", "cancelled", "motivo"), "Identificador inválido."},
      {[&] { Json in = transition(id, "cancelled", "motivo"); in["id"] = "10000000-0000-4000-8000-0000000000ff"; return in; }(),
       "Não foi possível acessar o banco local. Os dados não foram confirmados."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call("transition_inspection", row.input), std::string("err:") + row.sentence) << row.input.dump();
  }
  EXPECT_EQ(inspection_tables(), before);
}

// A closed inspection is refused by the version guard inside the transaction, after the checks
// that read the loaded draft: a cancelled draft without mileage asked to complete is refused for
// its missing mileage; asked to cancel again, as closed.
TEST_F(TransitionInspection, AClosedInspectionIsRefusedAfterTheDraftValueChecks) {
  Json without_mileage = new_input();
  without_mileage.erase("mileage");
  const std::string id = draft(without_mileage);
  ok("transition_inspection", transition(id, "cancelled", "engano"));
  const std::string before = inspection_tables();
  // Completing the cancelled draft reports the missing mileage, so the draft-value checks run
  // before the closed-status guard.
  EXPECT_EQ(call("transition_inspection", transition(id, "completed")),
            "err:Para concluir, selecione um funcionário ativo e informe quilometragem e combustível.");
  Json again = transition(id, "cancelled", "de novo");
  again["expected_version"] = 1;  // stale too: the closed state is answered first
  EXPECT_EQ(call("transition_inspection", again),
            "err:Vistoria encerrada: edição bloqueada. Registre uma nova vistoria para corrigir.");
  EXPECT_EQ(inspection_tables(), before);
}

TEST_F(TransitionInspection, CancellationKeepsEverythingAndStoresTheReasonAsSent) {
  Json without_employee = new_input();
  without_employee.erase("employee_id");
  const std::string id = draft(without_employee);
  add_photo_row(id, kPhotoA, 0, false);  // cancelling reads no file
  // The reason has surrounding spaces, and an actor name is sent.
  const auto detail = ok("transition_inspection", transition(id, "cancelled", "  cliente desistiu  ", "Quem clicou"));
  EXPECT_EQ(detail["status"], "cancelled");
  EXPECT_TRUE(detail["completed_at"].is_null());
  EXPECT_TRUE(detail["snapshot"].is_null());
  // No employee was chosen, so the responsible stays empty, and no snapshot is taken on cancel.
  EXPECT_EQ(detail["responsible"], "");
  EXPECT_EQ(detail["version"], 3);
  EXPECT_EQ(detail["photos"].size(), 1u);
  EXPECT_EQ(detail["history"].back()["action"], "cancelled");
  // The sent actor does not appear; with no responsible, history records this label instead.
  EXPECT_EQ(detail["history"].back()["actor"], "Registro local (sem autenticação)");
  // Stored untrimmed, although a reason that is only whitespace is refused.
  EXPECT_EQ(detail["history"].back()["detail"], "  cliente desistiu  ");
  // Once cancelled, save_inspection is also refused with the closed sentence.
  EXPECT_EQ(call("save_inspection", edit_input(detail)),
            "err:Vistoria encerrada: edição bloqueada. Registre uma nova vistoria para corrigir.");
}

}  // namespace
}  // namespace velno::test
