// save_estimate through the real dispatcher: numbers, versions, items, references and the
// event it records, each refusal leaving the database as it was.
#include <gtest/gtest.h>

#include <string>

#include "json/canonical_json.hpp"
#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

// Returned when the sent version does not match the stored one, and also when the version is null
// or missing.
constexpr auto kStale = "Orçamento atualizado em outra janela. Reabra antes de salvar.";
constexpr auto kUnknownId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// Here this is reached through two items that name the same damage.
constexpr auto kUniqueSentence = "Já existe um cadastro com esse documento ou placa.";

class SaveEstimate : public ::testing::Test {
 protected:
  // The stored detail of the revision's events, parsed.
  nlohmann::json event_detail(const std::string& revision_id, const std::string& action) {
    // Takes the latest event of that action by sequence, so a second save is read instead of the
    // first.
    return nlohmann::json::parse(world.scalar("SELECT detail FROM estimate_events WHERE revision_id='" + revision_id +
                                              "' AND action='" + action + "' ORDER BY sequence DESC LIMIT 1"));
  }
  EstimateWorld world;
};

TEST_F(SaveEstimate, NumbersFromOneWithoutGapsAfterARollback) {
  const auto first = world.ok("save_estimate", world.new_input());
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["revision"], 1);
  EXPECT_EQ(first["version"], 1);
  EXPECT_EQ(first["status"], "draft");
  // The data echoes the id and the version to send back, so the detail can be resubmitted as a
  // save.
  EXPECT_EQ(first["data"]["id"], first["id"]);
  EXPECT_EQ(first["data"]["expected_version"], 1);
  EXPECT_EQ(first["revisions"].dump(), R"([{"id":")" + first["id"].get<std::string>() + R"(","revision":1,"status":"draft"}])");
  const auto created = event_detail(first["id"], "created");
  // The created event stores the input without its ids and version, and with authentication false.
  EXPECT_EQ(created["authentication"], false);
  EXPECT_TRUE(created["input"]["id"].is_null());
  EXPECT_TRUE(created["input"]["expected_version"].is_null());
  EXPECT_TRUE(created["input"]["items"][0]["id"].is_null());

  // Two items from one damage fail on the second item, after the number was taken.
  const auto inspection = world.inspection(world.vehicle_id);
  const auto damage = world.damage(inspection);
  auto input = world.new_input();
  input["items"] = {world.item("Porta"), world.item("Pintura")};
  input["items"][0]["source_damage_id"] = damage;
  input["items"][1]["source_damage_id"] = damage;
  // The refusal comes from the registers' unique sentence, after the estimate number was already
  // taken.
  EXPECT_EQ(world.refusal("save_estimate", input), kUniqueSentence);
  EXPECT_EQ(world.count("SELECT count(*) FROM estimates"), 1);
  // The rollback removed the refused estimate and its items, and the single item left belongs to
  // the first estimate.
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_items"), 1);
  // The number taken by the refused save was rolled back, so there is no gap: 1, then 2.
  EXPECT_EQ(world.ok("save_estimate", world.new_input())["number"], 2);
}

TEST_F(SaveEstimate, VersionsOfADraft) {
  const auto created = world.ok("save_estimate", world.new_input());
  auto input = EstimateWorld::resave(created);
  input["notes"] = "Cliente pediu urgência.";
  const auto saved = world.ok("save_estimate", input);
  EXPECT_EQ(saved["version"], 2);
  EXPECT_EQ(saved["data"]["notes"], "Cliente pediu urgência.");
  // The saved event keeps the version that the caller sent, 1.
  EXPECT_EQ(event_detail(saved["id"], "saved")["input"]["expected_version"], 1);
  EXPECT_EQ(world.refusal("save_estimate", input), kStale);  // still version 1
  input["expected_version"] = nullptr;
  EXPECT_EQ(world.refusal("save_estimate", input), kStale);
  input.erase("expected_version");
  EXPECT_EQ(world.refusal("save_estimate", input), kStale);
  input["id"] = kUnknownId;
  // With no version sent, an unknown id is still reported as not found, so the existence check
  // comes before the version check.
  EXPECT_EQ(world.refusal("save_estimate", input), "Orçamento não encontrado.");
  // Two events remain, created and saved, because none of the refusals recorded one.
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_events"), 2);

  auto fresh = world.new_input();
  fresh["expected_version"] = 0;
  // A new estimate must not carry a version, and 0 is refused.
  EXPECT_EQ(world.refusal("save_estimate", fresh), "Versão inválida para novo orçamento.");
  world.exec("UPDATE vehicles SET archived_at='2026-03-01T00:00:00.000Z'");
  world.exec("UPDATE customers SET archived_at='2026-03-01T00:00:00.000Z'");
  // The same input, still at version 0, is now refused for its registers, so the active customer
  // and vehicle check runs before the version check.
  EXPECT_EQ(world.refusal("save_estimate", fresh), "Selecione cliente ativo e veículo ativo pertencente a ele.");
  EXPECT_EQ(world.count("SELECT count(*) FROM estimates"), 1);
}

TEST_F(SaveEstimate, ClosedRevisionsAreNotSaved) {
  const auto draft = world.ok("save_estimate", world.new_input());
  const auto issued = world.ok("act_estimate", world.action(draft, "issued"));
  // An issued revision is closed to saves and must be revised instead.
  EXPECT_EQ(world.refusal("save_estimate", EstimateWorld::resave(issued)),
            "Revisão encerrada para edição. Crie uma nova revisão.");
}

TEST_F(SaveEstimate, ItemsKeepTheirIdsAndFollowTheInputOrder) {
  auto input = world.new_input();
  // The description is trimmed while notes are kept as sent, spaces included.
  input["items"] = {world.item("  Pastilha  "), world.item("Disco")};
  input["items"][0]["notes"] = "  mantida  ";
  const auto created = world.ok("save_estimate", input);
  const auto& items = created["data"]["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["description"], "Pastilha");
  EXPECT_EQ(items[0]["notes"], "  mantida  ");
  EXPECT_EQ(world.scalar("SELECT description FROM estimate_items WHERE position=0"), "Pastilha");
  // The created event records the input after trimming.
  EXPECT_EQ(event_detail(created["id"], "created")["input"]["items"][0]["description"], "Pastilha");

  // Swapped, with a new line in between: the sent ids are kept, the new line gets its own.
  auto again = EstimateWorld::resave(created);
  again["items"] = {items[1], world.item("Fluido"), items[0]};
  const auto saved = world.ok("save_estimate", again);
  const auto& now = saved["data"]["items"];
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0]["id"], items[1]["id"]);
  EXPECT_EQ(now[2]["id"], items[0]["id"]);
  EXPECT_NE(now[1]["id"], items[0]["id"]);
  EXPECT_EQ(now[1]["description"], "Fluido");
  // Positions follow the new input order, and not the order in which lines were first created.
  EXPECT_EQ(world.scalar("SELECT group_concat(description,'|') FROM (SELECT description FROM estimate_items "
                         "ORDER BY position)"),
            "Disco|Fluido|Pastilha");
  // The new line was sent without an id, so the event records null for it.
  EXPECT_TRUE(event_detail(saved["id"], "saved")["input"]["items"][1]["id"].is_null());

  auto emptied = EstimateWorld::resave(saved);
  emptied["items"] = ordered_json::array();
  // An empty list removes every line, and the table empties because this is the only estimate.
  EXPECT_EQ(world.ok("save_estimate", emptied)["data"]["items"].size(), 0u);
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_items"), 0);
}

TEST_F(SaveEstimate, ReferencesAgainstTheRegisters) {
  const auto inspection = world.inspection(world.vehicle_id);
  const auto other_inspection = world.inspection(world.vehicle_id);
  const auto removed = world.damage(inspection, "Removida");
  // This damage is marked removed and still counts below.
  world.exec("UPDATE inspection_damages SET removed_at='2026-03-01T00:00:00.000Z' WHERE id='" + removed + "'");
  const auto elsewhere = world.damage(other_inspection, "Outra vistoria");
  const auto other_owner = world.customer("João Pereira");
  const auto other_car = world.vehicle(other_owner, "XYZ9A87");
  const auto foreign_inspection = world.inspection(other_car);
  const auto foreign = world.damage(foreign_inspection, "Outro carro");
  const auto archived_employee = world.employee("Bruno");
  world.exec("UPDATE employees SET archived_at='2026-03-01T00:00:00.000Z' WHERE id='" + archived_employee + "'");

  // Builds a save input tied to the first inspection, with one repair line per given damage.
  auto with_damages = [&](std::initializer_list<std::string> damages) {
    auto input = world.new_input();
    input["inspection_id"] = inspection;
    input["items"] = ordered_json::array();
    for (const auto& damage : damages) {
      auto line = world.item("Reparo " + damage);
      line["source_damage_id"] = damage;
      input["items"].push_back(line);
    }
    return input;
  };
  // A removed damage and one from another inspection of the same vehicle are both accepted, so the
  // damage check is against the vehicle.
  EXPECT_EQ(world.ok("save_estimate", with_damages({removed, elsewhere}))["data"]["items"].size(), 2u);
  // A damage of another vehicle is refused, even though the first line would pass.
  EXPECT_EQ(world.refusal("save_estimate", with_damages({removed, foreign})),
            "A avaria de origem deve pertencer ao mesmo veículo.");

  auto input = world.new_input();
  input["inspection_id"] = foreign_inspection;
  EXPECT_EQ(world.refusal("save_estimate", input), "A vistoria deve pertencer ao veículo selecionado.");
  input = world.new_input();
  input["vehicle_id"] = other_car;
  // The car belongs to another customer than the input's.
  EXPECT_EQ(world.refusal("save_estimate", input), "Selecione cliente ativo e veículo ativo pertencente a ele.");
  input = world.new_input();
  input["employee_id"] = archived_employee;
  EXPECT_EQ(world.refusal("save_estimate", input), "Selecione funcionário ativo.");
  input["employee_id"] = nullptr;
  // A draft may have no employee, and the detail then shows a null employee.
  const auto without_employee = world.ok("save_estimate", input);
  EXPECT_TRUE(without_employee["identity"]["employee"].is_null());
  // Issuing requires the employee that the draft could omit.
  EXPECT_EQ(world.refusal("act_estimate", world.action(without_employee, "issued")),
            "Selecione o funcionário responsável antes de emitir.");

  // A draft may move to another customer's vehicle and lose its inspection.
  auto moved = EstimateWorld::resave(world.ok("save_estimate", with_damages({})));
  moved["customer_id"] = other_owner;
  moved["vehicle_id"] = other_car;
  moved["inspection_id"] = nullptr;
  EXPECT_EQ(world.ok("save_estimate", moved)["identity"]["vehicle"]["plate"], "XYZ9A87");
}

TEST_F(SaveEstimate, EventTextsAreCanonical) {
  auto input = world.new_input();
  // Quote, backslash, newline, slash and accented text put every escaping rule of the writer to
  // work.
  input["notes"] = "Aspas \" barra \\ quebra\n e acentuação / ✓";
  input["items"][0]["cost_cents"] = 6000;
  const auto created = world.ok("save_estimate", input);
  world.ok("save_estimate", EstimateWorld::resave(created));
  world.ok("act_estimate", world.action(world.ok("get_estimate", {{"id", created["id"]}}), "issued"));
  // Every stored text reads back to the same bytes through the canonical writer.
  auto stored = world.texts("SELECT detail FROM estimate_events");
  stored.push_back(world.scalar("SELECT snapshot FROM estimate_revisions"));
  // Four texts: the created, saved and issued events, plus the one snapshot.
  ASSERT_EQ(stored.size(), 4u);
  for (const auto& text : stored) {
    std::string canonical;
    // Each stored text, parsed and written again, must match byte for byte.
    ASSERT_TRUE(json::append_canonical_json(canonical, nlohmann::json::parse(text)));
    EXPECT_EQ(text, canonical);
  }
}

}  // namespace
}  // namespace velno::test
