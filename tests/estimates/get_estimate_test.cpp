// get_estimate through the real dispatcher: the whole detail of a decided revision byte for
// byte, live and frozen identities, and what fails when the workshop's row is missing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

// `text` with every "{name}" replaced by its value.
std::string fill(std::string text, const std::map<std::string, std::string>& values) {
  // Names are replaced in the map's key order. A mark includes its closing brace, so "{rev}" never
  // matches inside "{rev2}".
  for (const auto& [name, value] : values) {
    const std::string mark = "{" + name + "}";
    // The search resumes after the inserted value, so text that a value brings in is not scanned
    // again for the same mark.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// The revision is saved, issued, approved and then revised, so the detail of the approved revision
// 1 shows its snapshot, three events, one decision and both revisions.
TEST(GetEstimate, DetailOfADecidedRevision) {
  EstimateWorld world;
  const auto inspection = world.inspection(world.vehicle_id);
  const auto damage = world.damage(inspection);
  world.damage(inspection, "Removida");
  // The second damage is marked removed, and the expected identity lists only the first one.
  world.exec("UPDATE inspection_damages SET removed_at='2026-03-02T10:00:00.000Z' WHERE description='Removida'");
  auto input = world.new_input();
  input["inspection_id"] = inspection;
  input["discount_kind"] = "percent";
  // The percent discount is in basis points: 500 of the subtotal 47475 is 2373.75, which the
  // expected totals show as 2374.
  input["discount_value"] = 500;
  input["items"] = ordered_json::array();
  input["items"].push_back({{"source_damage_id", damage}, {"category", "bodywork"}, {"category_label", ""},
                            {"description", "Reparo da porta"}, {"unit", "service"}, {"quantity_milli", 1000},
                            {"price_cents", 35000}, {"cost_cents", 20000}, {"notes", ""}});
  // The second line is 2500 milli × 4990 = 12475 cents and goes under "other". Its null cost makes
  // the totals report partial_cost, with known_cost 20000 coming from the first line alone.
  input["items"].push_back({{"category", "custom"}, {"category_label", "Acessórios"}, {"description", "Película"},
                            {"unit", "m2"}, {"quantity_milli", 2500}, {"price_cents", 4990}, {"cost_cents", nullptr},
                            {"notes", "Faixa superior"}});
  const auto draft = world.ok("save_estimate", input);
  const auto issued = world.ok("act_estimate", world.action(draft, "issued"));
  const auto approved = world.ok("act_estimate", world.action(issued, "approved"));
  // Each save and action raises the revision's version, which reaches 3 after the approval.
  // Revising adds revision 2 as a draft under the same estimate.
  const auto revised = world.ok("revise_estimate", {{"id", approved["id"]}, {"expected_version", approved["version"]}});

  // The detail is read for the approved revision 1, not for the new draft.
  const std::string rev = approved["id"];
  auto at = [&](const std::string& sql) { return world.scalar(sql); };
  // These fill the marks in the expected text. The ids, instants and item ids that the commands
  // generate are read back from the tables.
  const std::map<std::string, std::string> values = {
      {"rev", rev},
      {"rev2", revised["id"]},
      {"est", approved["estimate_id"]},
      {"customer", world.customer_id},
      {"vehicle", world.vehicle_id},
      {"employee", world.employee_id},
      {"inspection", inspection},
      {"damage", damage},
      {"item1", at("SELECT id FROM estimate_items WHERE revision_id='" + rev + "' AND position=0")},
      {"item2", at("SELECT id FROM estimate_items WHERE revision_id='" + rev + "' AND position=1")},
      {"created", at("SELECT created_at FROM estimate_revisions WHERE id='" + rev + "'")},
      {"updated", at("SELECT updated_at FROM estimate_revisions WHERE id='" + rev + "'")},
      {"e1", at("SELECT created_at FROM estimate_events WHERE action='created'")},
      {"e2", at("SELECT created_at FROM estimate_events WHERE action='issued'")},
      {"e3", at("SELECT created_at FROM estimate_events WHERE action='approved'")},
      {"recorded", at("SELECT recorded_at FROM estimate_decisions")},
  };
  // The value form of the revision's data, with the ids and version given as JSON.
  auto data_of = [](const std::string& id, const std::string& version, const std::string& item1,
                    const std::string& item2) {
    // The keys are in sorted order here, which is how the snapshot and event details come back.
    // The top-level "data" below keeps the fields' declared order instead.
    return R"({"conditions":"Pagamento à vista.","customer_id":"{customer}","discount_kind":"percent",)"
           R"("discount_value":500,"employee_id":"{employee}","expected_version":)" + version + R"(,"id":)" + id +
           R"(,"inspection_id":"{inspection}","issue_date":"2026-03-02","items":[{"category":"bodywork",)"
           R"("category_label":"","cost_cents":20000,"description":"Reparo da porta","id":)" + item1 +
           R"(,"notes":"","price_cents":35000,"quantity_milli":1000,"source_damage_id":"{damage}","unit":"service"},)"
           R"({"category":"custom","category_label":"Acessórios","cost_cents":null,"description":"Película","id":)" +
           item2 + R"(,"notes":"Faixa superior","price_cents":4990,"quantity_milli":2500,"source_damage_id":null,)"
           R"("unit":"m2"}],"notes":"","valid_until":"2026-03-17","vehicle_id":"{vehicle}"})";
  };
  // The snapshot was frozen at issue, when the version was 1, while the live data below carries
  // version 3.
  const auto data = data_of(R"("{rev}")", "1", R"("{item1}")", R"("{item2}")");
  // The created event keeps the page's record: no revision id, no version, no item ids.
  const auto created_detail = R"({"authentication":false,"input":)" + data_of("null", "null", "null", "null") + "}";
  // Parsing and dumping normalises the text. The issued and approved events carry the same detail.
  const auto decided_detail = ordered_json(
      R"({"authentication":false,"inspection_id":"{inspection}","manual_record":true,"notes":""})").dump();
  const std::string identity =
      R"({"customer":{"address":"Rua A, 10","document":"","email":"maria@example.com","id":"{customer}",)"
      R"("name":"Maria Souza","phone":"(11) 5555-0101"},"employee":{"id":"{employee}","name":"Ana Lima",)"
      R"("role":"Consultora"},"inspection":{"damages":[{"body_panel_code":"DoorFrontLeft",)"
      R"("description":"Risco na porta","id":"{damage}","kind":"scratch","region":"left","severity":"light"}],)"
      R"("id":"{inspection}","inspected_at":"2026-03-02T09:30","number":1,"responsible":"Ana Lima"},)"
      R"("vehicle":{"brand":"Fiat","color":"Prata","id":"{vehicle}","model":"Uno","plate":"ABC1D23","year":2019},)"
      R"("workshop":{"address":"","email":"","logo":null,"name":"Minha oficina","phone":""}})";
  // The gross profit is the total 45101 minus the known cost 20000, which is 25101. Its margin is
  // 25101 × 10000 / 45101 ≈ 5565.5, which is shown as the string "5566".
  const std::string totals =
      R"({"discount":2374,"gross_profit":25101,"known_cost":20000,"labor":35000,"lines":[35000,12475],)"
      R"("margin_bps":"5566","materials":0,"other":12475,"partial_cost":true,"parts":0,"subtotal":47475,"total":45101})";
  const std::string expected =
      R"({"id":"{rev}","estimate_id":"{est}","number":1,"revision":1,"status":"approved","version":3,)"
      R"("created_at":"{created}","updated_at":"{updated}",)"
      R"("data":{"id":"{rev}","expected_version":3,"customer_id":"{customer}","vehicle_id":"{vehicle}",)"
      R"("employee_id":"{employee}","inspection_id":"{inspection}","issue_date":"2026-03-02",)"
      R"("valid_until":"2026-03-17","notes":"","conditions":"Pagamento à vista.","discount_kind":"percent",)"
      R"("discount_value":500,"items":[{"source_damage_id":"{damage}","id":"{item1}","category":"bodywork",)"
      R"("category_label":"","description":"Reparo da porta","unit":"service","quantity_milli":1000,)"
      R"("price_cents":35000,"cost_cents":20000,"notes":""},{"source_damage_id":null,"id":"{item2}",)"
      R"("category":"custom","category_label":"Acessórios","description":"Película","unit":"m2",)"
      R"("quantity_milli":2500,"price_cents":4990,"cost_cents":null,"notes":"Faixa superior"}]},)"
      R"("totals":{"lines":[35000,12475],"labor":35000,"parts":0,"materials":0,"other":12475,"subtotal":47475,)"
      R"("discount":2374,"total":45101,"known_cost":20000,"partial_cost":true,"gross_profit":25101,)"
      R"("margin_bps":"5566"},)"
      R"("identity":)" + identity + R"(,"snapshot":{"data":)" + data + R"(,"identity":)" + identity +
      R"(,"number":1,"revision":1,"totals":)" + totals + "}," +
      R"("events":[{"action":"created","created_at":"{e1}","detail":)" + ordered_json(created_detail).dump() +
      R"(,"sequence":1},{"action":"issued","created_at":"{e2}","detail":)" + decided_detail +
      R"(,"sequence":2},{"action":"approved","created_at":"{e3}","detail":)" + decided_detail +
      R"(,"sequence":3}],"decisions":[{"action":"approved","channel":"whatsapp","employee_id":"{employee}",)"
      R"("employee_name":"Ana Lima","notes":"","occurred_at":"2026-03-03T10:15","recorded_at":"{recorded}",)"
      R"("reference":"","representative":"Maria Souza"}],)"
      R"("revisions":[{"id":"{rev2}","revision":2,"status":"draft"},{"id":"{rev}","revision":1,"status":"approved"}]})";
  // The whole answer must match byte for byte, including key order and the revisions listed newest
  // first.
  EXPECT_EQ(world.call("get_estimate", R"({"input":{"id":")" + rev + R"("}})"), "ok:" + fill(expected, values));
}

// The renames and archivals all happen after the issue, so the draft sees them and the issued
// revision does not.
TEST(GetEstimate, DraftsReadTheRegistersNowIssuedRevisionsTheirSnapshot) {
  EstimateWorld world;
  const auto draft = world.ok("save_estimate", world.new_input());
  const auto issued = world.ok("act_estimate", world.action(world.ok("save_estimate", world.new_input()), "issued"));
  world.exec("UPDATE customers SET name='Maria S. Lima'");
  world.exec("UPDATE workshop SET name='Oficina Central'");
  world.exec("UPDATE vehicles SET archived_at='2026-03-04T00:00:00.000Z'");
  // Archiving the customer and the vehicle does not stop the live identity from reading them: the
  // draft still shows the new customer name.
  world.exec("UPDATE customers SET archived_at='2026-03-04T00:00:00.000Z'");

  const auto live = world.ok("get_estimate", {{"id", draft["id"]}});
  EXPECT_EQ(live["identity"]["customer"]["name"], "Maria S. Lima");
  EXPECT_EQ(live["identity"]["workshop"]["name"], "Oficina Central");
  EXPECT_TRUE(live["identity"]["inspection"].is_null());
  EXPECT_TRUE(live["snapshot"].is_null());
  // The issued revision keeps the names it had at issue, and its top-level identity is the one
  // stored in its snapshot.
  const auto frozen = world.ok("get_estimate", {{"id", issued["id"]}});
  EXPECT_EQ(frozen["identity"]["customer"]["name"], "Maria Souza");
  EXPECT_EQ(frozen["identity"]["workshop"]["name"], "Minha oficina");
  EXPECT_EQ(frozen["identity"], frozen["snapshot"]["identity"]);

  // Without the workshop's row only the live identities fail.
  world.exec("PRAGMA foreign_keys=OFF; DELETE FROM workshop; PRAGMA foreign_keys=ON;");
  constexpr auto kGeneral = "Não foi possível acessar o banco local. Os dados não foram confirmados.";
  // The draft's live identity needs the workshop row and fails with the general database text. The
  // issued revision is served from its snapshot.
  EXPECT_EQ(world.refusal("get_estimate", {{"id", draft["id"]}}), kGeneral);
  EXPECT_EQ(world.ok("get_estimate", {{"id", issued["id"]}})["identity"]["workshop"]["name"], "Minha oficina");
  // A draft is among the listed revisions, so the whole list fails with the same text.
  EXPECT_EQ(world.call("list_estimates"), std::string("err:") + kGeneral);
}

TEST(GetEstimate, IdsAndStoredSnapshots) {
  EstimateWorld world;
  const auto draft = world.ok("save_estimate", world.new_input());
  std::string upper = draft["id"];
  // The id is uppercased byte by byte. The cast to unsigned char keeps std::toupper defined for
  // every byte.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The uppercase and braced forms pass the identifier check but match no row, so ids are compared
  // exactly as stored. "abc" fails the check itself.
  EXPECT_EQ(world.refusal("get_estimate", {{"id", upper}}), "Orçamento não encontrado.");
  EXPECT_EQ(world.refusal("get_estimate", {{"id", "{" + draft["id"].get<std::string>() + "}"}}), "Orçamento não encontrado.");
  EXPECT_EQ(world.refusal("get_estimate", {{"id", "abc"}}), "Identificador inválido.");

  // A snapshot written elsewhere, without an identity and with its keys in another order.
  const std::string other = world.ok("save_estimate", world.new_input())["id"];
  // The snapshot is written directly as text with "totals" before "data" and no identity, as
  // another writer might leave it.
  world.exec("UPDATE estimate_revisions SET status='issued',snapshot='{\"totals\":{\"total\":7},\"data\":[]}' WHERE id='" +
             other + "'");
  const auto foreign = world.call("get_estimate", R"({"input":{"id":")" + other + R"("}})");
  // The missing identity is answered as null, and the snapshot comes back with its keys sorted.
  EXPECT_NE(foreign.find(R"("identity":null,"snapshot":{"data":[],"totals":{"total":7}},)"), std::string::npos) << foreign;
}

}  // namespace
}  // namespace velno::test
