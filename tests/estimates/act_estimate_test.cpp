// act_estimate through the real dispatcher: the transition table, the decision fields, the
// frozen snapshot and the staleness tests.
#include <gtest/gtest.h>

#include <string>

#include "support/estimate_world.hpp"

namespace velno::test {
namespace {

using nlohmann::ordered_json;

// Refusal sentences that several rows share.
constexpr auto kTransitionInvalid = "Transição de orçamento inválida.";
constexpr auto kIssueNeedsDraft = "Emita um rascunho com pelo menos um item.";
constexpr auto kWhenOrChannel = "Informe data/hora local e meio da confirmação.";
constexpr auto kTextInvalid = "Texto excede o limite ou contém caracteres inválidos.";

// Each test gets a fresh EstimateWorld, so estimates and counts start over.
class ActEstimate : public ::testing::Test {
 protected:
  // A revision in `status`, reached through the commands.
  ordered_json revision_in(const std::string& status) {
    auto detail = world.ok("save_estimate", world.new_input());
    if (status == "draft") return detail;
    if (status == "cancelled") return world.ok("act_estimate", world.action(detail, "cancelled"));
    detail = world.ok("act_estimate", world.action(detail, "issued"));
    if (status == "issued") return detail;
    return world.ok("act_estimate", world.action(detail, status));
  }
  std::string snapshot_of(const ordered_json& detail) {
    // coalesce turns a SQL NULL snapshot into the text "NULL".
    return world.scalar("SELECT coalesce(snapshot,'NULL') FROM estimate_revisions WHERE id='" +
                        detail["id"].get<std::string>() + "'");
  }
  EstimateWorld world;
};

TEST_F(ActEstimate, TransitionTable) {
  struct Row {
    const char* from;
    const char* action;
    // Re-issuing, or issuing after approval, gets the needs-draft sentence rather than the generic
    // one. Actions must match exactly, so "Approved" is refused.
    const char* outcome;  // the status reached, or the refusal
  } rows[] = {
      {"draft", "issued", "issued"},         {"draft", "cancelled", "cancelled"},
      {"draft", "approved", kTransitionInvalid}, {"draft", "refused", kTransitionInvalid},
      {"issued", "approved", "approved"},    {"issued", "refused", "refused"},
      {"issued", "cancelled", "cancelled"},  {"issued", "issued", kIssueNeedsDraft},
      {"approved", "issued", kIssueNeedsDraft}, {"approved", "cancelled", kTransitionInvalid},
      {"refused", "approved", kTransitionInvalid}, {"cancelled", "refused", kTransitionInvalid},
      {"draft", "Approved", kTransitionInvalid}, {"issued", "draft", kTransitionInvalid},
  };
  for (const auto& row : rows) {
    const auto detail = revision_in(row.from);
    // Taken before the call, so a refusal can be shown to add no event.
    const auto before = world.count("SELECT count(*) FROM estimate_events");
    // The answer is "ok:" followed by the detail JSON, or "err:" followed by the sentence.
    const auto answer = world.call("act_estimate", ordered_json{{"input", world.action(detail, row.action)}}.dump());
    if (answer.starts_with("ok:")) {
      const auto acted = ordered_json::parse(answer.substr(3));
      EXPECT_EQ(acted["status"], row.outcome) << row.from << " " << row.action;
      // Each accepted action raises the version by one and appends an event for that action.
      EXPECT_EQ(acted["version"], detail["version"].get<int>() + 1);
      EXPECT_EQ(acted["events"].back()["action"], row.action);
    } else {
      EXPECT_EQ(answer, std::string("err:") + row.outcome) << row.from << " " << row.action;
      EXPECT_EQ(world.count("SELECT count(*) FROM estimate_events"), before);
    }
  }
}

TEST_F(ActEstimate, IssueFreezesTheSnapshotThatDecisionsKeep) {
  auto empty = world.new_input();
  empty["items"] = ordered_json::array();
  const auto without_items = world.ok("save_estimate", empty);
  // A draft with no items cannot be issued.
  EXPECT_EQ(world.refusal("act_estimate", world.action(without_items, "issued")), kIssueNeedsDraft);

  const auto draft = world.ok("save_estimate", world.new_input());
  auto issue = world.action(draft, "issued");
  // Issuing takes blank decision fields because it records no decision; decisions stay empty.
  issue["occurred_at"] = "";
  issue["channel"] = "";
  issue["employee_id"] = nullptr;
  issue["representative"] = "";
  const auto issued = world.ok("act_estimate", issue);
  const auto stored = snapshot_of(issued);
  EXPECT_TRUE(stored.starts_with(R"({"data":{"conditions":"Pagamento à vista.","customer_id":)")) << stored;
  // The snapshot keeps the version it was issued from (1), while the revision moves to 2.
  EXPECT_EQ(issued["snapshot"]["data"]["expected_version"], 1);
  EXPECT_EQ(issued["version"], 2);
  EXPECT_EQ(issued["snapshot"]["totals"]["total"], issued["totals"]["total"]);
  EXPECT_EQ(issued["snapshot"]["number"], 2);
  EXPECT_EQ(issued["snapshot"]["revision"], 1);
  EXPECT_EQ(issued["decisions"].size(), 0u);
  EXPECT_EQ(world.scalar("SELECT detail FROM estimate_events WHERE action='issued'"),
            R"({"authentication":false,"inspection_id":null,"manual_record":true,"notes":""})");

  const auto approved = world.ok("act_estimate", world.action(issued, "approved"));
  // Approval keeps the stored snapshot byte for byte.
  EXPECT_EQ(snapshot_of(approved), stored);
  EXPECT_EQ(approved["snapshot"], issued["snapshot"]);

  const auto other_draft = world.ok("save_estimate", world.new_input());
  const auto cancelled = world.ok("act_estimate", world.action(other_draft, "cancelled"));
  // Cancelling a draft stores no snapshot but still records one decision.
  EXPECT_EQ(snapshot_of(cancelled), "NULL");
  EXPECT_TRUE(cancelled["snapshot"].is_null());
  EXPECT_EQ(cancelled["decisions"].size(), 1u);
}

TEST_F(ActEstimate, DecisionFields) {
  const auto archived = world.employee("Bruno Costa");
  // An archived employee exists but may not record decisions.
  world.exec("UPDATE employees SET archived_at='2026-03-01T00:00:00.000Z' WHERE id='" + archived + "'");
  struct Row {
    const char* field;
    ordered_json value;
    const char* sentence;
  } rows[] = {
      {"employee_id", nullptr, "Selecione quem registrou a decisão."},
      {"employee_id", "x", "Identificador inválido."},
      {"employee_id", archived, "Selecione funcionário ativo para registrar a decisão."},
      {"channel", "WhatsApp", kWhenOrChannel},
      {"occurred_at", "2026-02-30T10:00", kWhenOrChannel},
      {"occurred_at", "2026-02-28 10:00", kWhenOrChannel},
      {"occurred_at", "2026-02-28T10:00:00", kWhenOrChannel},
      {"occurred_at", "2026-02-28T10:0é", kWhenOrChannel},
      {"occurred_at", "", kWhenOrChannel},
      {"occurred_at", "2026-02-28T24:00", "Horário inválido."},
      {"occurred_at", "2026-02-28T09h30", "Horário inválido."},
      {"occurred_at", "2026-02-28T23:60", "Horário inválido."},
      {"representative", " \t ", "Informe o nome do cliente ou representante informado."},
      {"notes", std::string(4001, 'a'), kTextInvalid},
      {"reference", std::string(501, 'a'), kTextInvalid},
      {"representative", std::string(121, 'a'), kTextInvalid},
      {"notes", std::string("a\0b", 3), kTextInvalid},
  };
  const auto issued = revision_in("issued");
  for (const auto& row : rows) {
    auto input = world.action(issued, "approved");
    input[row.field] = row.value;
    EXPECT_EQ(world.refusal("act_estimate", input), row.sentence) << row.field << " " << row.value.dump();
  }
  // A refusal needs non-blank notes. The failed attempts above wrote no decision, so the count is
  // 0.
  auto refuse = world.action(issued, "refused");
  refuse["notes"] = "  ";
  EXPECT_EQ(world.refusal("act_estimate", refuse), "Informe o motivo da recusa ou cancelamento.");
  EXPECT_EQ(world.count("SELECT count(*) FROM estimate_decisions"), 0);

  // Notes and reference are kept untrimmed, a blank representative is stored as "", and 23:59 is
  // accepted.
  refuse["notes"] = " Preço alto ";
  refuse["representative"] = "   ";
  refuse["reference"] = " protocolo 12 ";
  refuse["occurred_at"] = "2026-02-28T23:59";
  const auto refused = world.ok("act_estimate", refuse);
  const auto& decision = refused["decisions"][0];
  EXPECT_EQ(decision.dump(), R"({"action":"refused","channel":"whatsapp","employee_id":")" + world.employee_id +
                                 R"(","employee_name":"Ana Lima","notes":" Preço alto ","occurred_at":"2026-02-28T23:59",)"
                                 R"("recorded_at":)" + ordered_json(decision["recorded_at"]).dump() +
                                 R"(,"reference":" protocolo 12 ","representative":""})");
}

TEST_F(ActEstimate, StaleVersionsAndOlderRevisions) {
  const auto issued = revision_in("issued");
  auto stale = world.action(issued, "approved");
  // The revision is now at version 2, so an expected version of 1 is stale.
  stale["expected_version"] = 1;
  EXPECT_EQ(world.refusal("act_estimate", stale), "Revisão atualizada em outra janela. Reabra o orçamento.");
  world.ok("act_estimate", world.action(issued, "approved"));
  // After the approval, the old detail's version is stale as well.
  EXPECT_EQ(world.refusal("act_estimate", world.action(issued, "cancelled")),
            "Revisão atualizada em outra janela. Reabra o orçamento.");

  const auto approved = world.ok("get_estimate", {{"id", issued["id"]}});
  // Revising creates a newer revision, and actions on the older one are refused even though its
  // version is current.
  world.ok("revise_estimate", {{"id", approved["id"]}, {"expected_version", approved["version"]}});
  EXPECT_EQ(world.refusal("act_estimate", world.action(approved, "issued")),
            "Ações disponíveis apenas na revisão mais recente.");
  // A malformed id is refused with the identifier sentence.
  EXPECT_EQ(world.refusal("act_estimate", {{"id", "nao-e-id"}, {"expected_version", 1}, {"action", "issued"},
                                           {"employee_id", nullptr}, {"occurred_at", ""}, {"representative", ""},
                                           {"channel", ""}, {"notes", ""}, {"reference", ""}}),
            "Identificador inválido.");
}

}  // namespace
}  // namespace velno::test
