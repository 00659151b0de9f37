// Inspections: one large inspection read whole (50 damages, 30 photos, 200 history rows; goal
// 10 ms), the whole list and the busiest employee's list against the same rows made JSON by
// SQLite (goal 2x), and re-saving a draft against a bare transaction writing the same rows.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.hpp"

namespace velno::bench {
namespace {

using Json = nlohmann::json;

// The six reads of one inspection as one JSON text.
constexpr auto kInspectionJsonSql =
    "SELECT json_object("
    "'inspection',(SELECT json_object('checklist_template',json(checklist_template),'id',id,'number',number,"
    "'vehicle_id',vehicle_id,'inspected_at',inspected_at,'responsible',responsible,'employee_id',employee_id,"
    "'mileage',mileage,'fuel',fuel,'notes',notes,'status',status,'version',version,'created_at',created_at,"
    "'updated_at',updated_at,'completed_at',completed_at,'snapshot',json(snapshot)) FROM inspections WHERE id=?1),"
    "'checklist',(SELECT json_group_array(json_object('item_key',item_key,'state',state,'notes',notes)) FROM "
    "(SELECT * FROM inspection_checklist WHERE inspection_id=?1 ORDER BY item_key)),"
    "'damages',(SELECT json_group_array(json_object('body_panel_code',body_panel_code,'severity',severity,'id',id,"
    "'region',region,'kind',kind,'description',description,'notes',notes)) FROM (SELECT * FROM inspection_damages "
    "WHERE inspection_id=?1 AND removed_at IS NULL ORDER BY rowid)),"
    "'photos',(SELECT json_group_array(json_object('id',id,'region',region,'damage_id',damage_id,'caption',caption,"
    "'position',position,'width',width,'height',height,'bytes',bytes)) FROM (SELECT * FROM inspection_photos "
    "WHERE inspection_id=?1 AND removed_at IS NULL ORDER BY position,id)),"
    "'history',(SELECT json_group_array(json_object('sequence',sequence,'action',action,'actor',actor,'detail',detail,"
    "'created_at',created_at)) FROM (SELECT * FROM inspection_history WHERE inspection_id=?1 ORDER BY sequence)))";

constexpr auto kSummaryObject =
    "SELECT json_group_array(json_object('id',i.id,'number',i.number,'vehicle_id',i.vehicle_id,'plate',v.plate,"
    "'vehicle',v.brand||' '||v.model,'customer',c.name,'status',i.status,'responsible',i.responsible,"
    "'employee_id',i.employee_id,'created_at',i.created_at,'completed_at',i.completed_at)) "
    "FROM inspections i JOIN vehicles v ON v.id=i.vehicle_id JOIN customers c ON c.id=v.customer_id ";

// Damages take their panel from the index modulo 7 and their severity from the index modulo 3, so
// damage 8 gets "Hood" (8 % 7 = 1) and "severe" (8 % 3 = 2).
const char* const kPanels[] = {"BumperFront", "Hood", "DoorFrontLeft", "DoorRearLeft", "FenderRearLeft", "Roof", "Trunk"};
const char* const kSeverities[] = {"light", "moderate", "severe"};

// Builds the save_inspection input of a new draft with no id: 13 checklist items all "regular"
// with empty notes, `damages` damages sharing one fixed text, and no photos.
Json new_inspection(const std::string& vehicle, const std::string& employee, int damages) {
  Json checklist = Json::array();
  for (const char* key : {"keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
                          "headlights", "taillights", "tires", "accessories"}) {
    checklist.push_back({{"item_key", key}, {"state", "regular"}, {"notes", ""}});
  }
  Json list = Json::array();
  for (int d = 0; d < damages; ++d) {
    char id[40];
    // The number d + 1 + damages * 1000 keeps drafts of different sizes apart: 50 damages give
    // 50001 to 50050 and 3 damages give 3001 to 3003, zero-padded to 12 digits so the id is 36
    // characters and fits the 40-byte buffer.
    std::snprintf(id, sizeof id, "be000000-0000-4000-8000-%012d", d + 1 + damages * 1000);
    list.push_back({{"id", id}, {"region", "Frente"}, {"kind", "Amassado"},
                    {"description", "Amassado com vinco na porta, pintura trincada em volta"},
                    {"notes", "Cliente ciente"}, {"body_panel_code", kPanels[d % 7]}, {"severity", kSeverities[d % 3]}});
  }
  return {{"checklist_template", {{"code", "general"}, {"version", 1}}}, {"vehicle_id", vehicle},
          {"inspected_at", "2026-03-05T14:30"}, {"responsible", ""}, {"employee_id", employee}, {"mileage", 42000},
          {"fuel", "1/2"}, {"notes", "Veículo recebido com objetos no porta-malas."}, {"checklist", checklist},
          {"damages", list}, {"photos", Json::array()}};
}

// The record that saves an answered detail again.
Json again(const Json& detail, const Json& first) {
  // Starts from the first input so header and checklist stay unchanged, then takes the id, the
  // answered version as expected_version and the damages as answered, so their ids are sent back.
  Json input = first;
  input["id"] = detail["id"];
  input["expected_version"] = detail["version"];
  input["damages"] = detail["damages"];
  input["photos"] = Json::array();
  // Each photo is cut down to its id, region, damage, caption and position; size and file fields
  // from the answer are left out.
  for (const auto& photo : detail["photos"]) {
    input["photos"].push_back({{"id", photo["id"]}, {"region", photo["region"]}, {"damage_id", photo["damage_id"]},
                               {"caption", photo["caption"]}, {"position", photo["position"]}});
  }
  return input;
}

// Wraps the record as {"input": ...} in compact JSON, the shape every call here sends.
std::string arguments(const Json& input) { return Json{{"input", input}}.dump(); }

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_inspections) {
  auto& caller = bench.workshop().caller();
  // The first vehicle by id that is open and whose customer is open too, so new inspections can be
  // saved on it.
  const auto vehicle = bench.scalar(
      "SELECT v.id FROM vehicles v JOIN customers c ON c.id=v.customer_id "
      "WHERE v.archived_at IS NULL AND c.archived_at IS NULL ORDER BY v.id LIMIT 1");
  const auto employee = bench.scalar("SELECT id FROM employees WHERE archived_at IS NULL ORDER BY id LIMIT 1");

  // The large inspection, made through the commands: 50 damages (151 history rows), 30 photos,
  // then saves changing one severity each until the history holds 200 rows.
  const Json first = new_inspection(vehicle, employee, 50);
  auto answer = caller.call("save_inspection", arguments(first));
  if (!answer.resolved) throw std::runtime_error("save_inspection: " + answer.text);
  // The answer text is the saved detail; its id names the large inspection for every later read.
  Json detail = Json::parse(answer.text);
  const std::string large = detail["id"];
  // The 30 photos go in by plain SQL, not through a command, with ids bf…000001 to bf…000030 and
  // positions 0 to 29. RETURNING id gives the scalar query a row to return.
  for (int p = 0; p < 30; ++p) {
    char id[40];
    std::snprintf(id, sizeof id, "bf000000-0000-4000-8000-%012d", p + 1);
    bench.scalar("INSERT INTO inspection_photos(id,inspection_id,damage_id,region,caption,position,file_name,"
                 "thumbnail_name,width,height,bytes) VALUES(?1,?2,NULL,'Frente','Detalhe',?3,?1||'.jpg',"
                 "?1||'.thumb.jpg',2400,1800,900000) RETURNING id",
                 {id, large, std::to_string(p)});
  }
  // Read again so the detail used for the re-saves lists the photos just inserted, and they are
  // sent back rather than dropped.
  detail = Json::parse(caller.call("get_inspection", arguments({{"id", large}})).text);
  // Sixteen saves each flip one severity (severe becomes light, anything else becomes severe;
  // damage 0 goes from light to severe), and the seventeenth changes nothing.
  for (int n = 0; n < 17; ++n) {
    Json input = again(detail, first);
    if (n < 16) input["damages"][n]["severity"] = input["damages"][n]["severity"] == "severe" ? "light" : "severe";
    answer = caller.call("save_inspection", arguments(input));
    if (!answer.resolved) throw std::runtime_error("save_inspection: " + answer.text);
    // Keeping the newest answer makes the next save carry the version it returned.
    detail = Json::parse(answer.text);
  }
  bench.read("inspections/get_inspection_large", Goal::within_ms(10), "get_inspection", arguments({{"id", large}}),
             kInspectionJsonSql, {large});

  // An empty arguments text; the baseline appends only the ordering to the summary query.
  bench.read("inspections/list_inspections", Goal::ratio_at_most(2), "list_inspections", "",
             std::string(kSummaryObject) + "ORDER BY i.number DESC");
  bench.cold_read("inspections/list_inspections", Goal::ratio_at_most(2), "list_inspections", "",
                  std::string(kSummaryObject) + "ORDER BY i.number DESC");
  // Ties in count go to the lowest employee id, so the same employee is picked on each run over
  // the same data.
  const auto busiest = bench.scalar(
      "SELECT employee_id FROM inspections WHERE employee_id IS NOT NULL GROUP BY employee_id "
      "ORDER BY count(*) DESC, employee_id LIMIT 1");
  bench.read("inspections/list_employee_inspections", Goal::ratio_at_most(2), "list_employee_inspections",
             arguments({{"id", busiest}}), std::string(kSummaryObject) + "WHERE i.employee_id=?1 ORDER BY i.number DESC",
             {busiest});

  // Re-saving an unchanged draft of three damages (the header, the checklist rewritten and one
  // history row) against a bare transaction writing the same rows into a twin draft: each side
  // raises the version of its own draft only.
  const Json small = new_inspection(vehicle, employee, 3);
  // The answer is held in a shared_ptr so the measured lambda, which holds a copy of the pointer,
  // can replace it after each run.
  auto saved_draft = [&](const Json& input) {
    const auto saved = caller.call("save_inspection", arguments(input));
    if (!saved.resolved) throw std::runtime_error("save_inspection: " + saved.text);
    return std::make_shared<Json>(Json::parse(saved.text));
  };
  auto draft = saved_draft(small);
  Json twin_input = small;
  // Swapping the leading "be" for "bd" gives the twin's damages ids of their own: be…003001
  // becomes bd…003001.
  for (auto& damage : twin_input["damages"]) damage["id"] = "bd" + damage["id"].get<std::string>().substr(2);
  const auto twin = saved_draft(twin_input);
  const std::string twin_id = (*twin)["id"];
  // Responsible and the last history detail come from the twin's answer, so the baseline writes
  // what the command stored rather than the empty input.
  const std::string responsible = (*twin)["responsible"];
  const std::string summary = (*twin)["history"].back()["detail"];
  // The bare transaction writes the same values as a re-save: the header with the version raised,
  // the checklist deleted and rewritten as 13 rows, and one 'saved' history row. Mileage is bound
  // as the text "42000".
  std::vector<std::pair<std::string, std::vector<std::string>>> rows{
      {"UPDATE inspections SET vehicle_id=?2,inspected_at=?3,responsible=?4,mileage=?5,fuel=?6,notes=?7,employee_id=?8,"
       "version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1",
       {twin_id, vehicle, "2026-03-05T14:30", responsible, "42000", "1/2", small["notes"].get<std::string>(), employee}},
      {"DELETE FROM inspection_checklist WHERE inspection_id=?1", {twin_id}}};
  for (const auto& item : small["checklist"]) {
    rows.push_back({"INSERT INTO inspection_checklist(inspection_id,item_key,state,notes) VALUES(?1,?2,?3,?4)",
                    {twin_id, item["item_key"].get<std::string>(), item["state"].get<std::string>(),
                     item["notes"].get<std::string>()}});
  }
  rows.push_back({"INSERT INTO inspection_history(inspection_id,action,actor,detail) VALUES(?1,'saved',?2,?3)",
                  {twin_id, responsible, summary}});
  // Each side writes only its own draft, so the two runs do not move each other's versions.
  bench.add({.name = "inspections/save_inspection",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([&caller, draft, small](std::string& error) {
               // Re-saves from the last answer, so expected_version matches the version the
               // previous run left.
               const auto saved = caller.call("save_inspection", arguments(again(*draft, small)));
               if (!saved.resolved) {
                 error = saved.text;
                 return false;
               }
               *draft = Json::parse(saved.text);
               return true;
             }),
             .baseline = timed(bench.bare_transaction_on_application(rows))});
}

}  // namespace velno::bench
