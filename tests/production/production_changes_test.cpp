// The production board's changes through `change_service_order` with source "production": stage
// moves, blocks and releases, their refusals, what they record and what a refusal undoes.
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// The sentence expected whenever a note falls outside 3 to 2000 characters.
constexpr auto kNotes = "Informe um motivo entre 3 e 2000 caracteres.";

// order_ is created by its member initializer before the constructor body runs, so each test
// starts with that order in_progress and task_ pending.
class ProductionChanges : public OrderCommands {
 protected:
  ProductionChanges() {
    put_order_in(order_, "in_progress");
    change(order_, "task", task_payload(task_, "pending"));
  }
  // Marks the change as coming from the production board. The actions task_stage, task_block and
  // task_unblock are sent through change_service_order with this source.
  json production_input(std::string action, json payload) {
    auto input = change_input(order_, std::move(action), std::move(payload));
    input["source"] = "production";
    return input;
  }
  json apply(std::string action, json payload) {
    return answer("change_service_order", production_input(std::move(action), std::move(payload)));
  }
  std::string refused(std::string action, json payload) {
    return refusal("change_service_order", production_input(std::move(action), std::move(payload)));
  }
  // Reads the newest event by sequence, which is the one the last accepted change recorded.
  json last_detail() {
    return json::parse(scalar("SELECT detail FROM service_order_events ORDER BY sequence DESC LIMIT 1"));
  }
  // A cleared stage reads back as an empty string.
  std::string production(const char* column) {
    return scalar(std::string("SELECT ") + column + " FROM service_order_task_production WHERE task_id='" + task_ + "'");
  }

  std::string order_ = create_order()["id"].get<std::string>();
  std::string task_ = "abcdef00-0000-4000-8000-0000000000aa";  // letters, so that upper case differs
};

TEST_F(ProductionChanges, StageMoves) {
  // The array form: a first placement with no note.
  apply("task_stage", json::array({task_, "painting"}));
  // The dump lists keys alphabetically, so the text comparison is exact. "after" carries the full
  // production record, "before" only block_reason and stage_code, and a missing note is recorded
  // as "".
  EXPECT_EQ(last_detail().dump(),
            R"({"after":{"production":{"block_notes":null,"block_reason":null,"blocked_at":null,"blocked_by":null,)"
            R"("blocked_material_id":null,"blocked_name":null,"stage_code":"painting"},"status":"pending"},)"
            R"("before":{"production":{"block_reason":null,"stage_code":null},"status":"pending"},"note":"",)"
            R"("source":"production","task_id":")" + task_ + R"("})");
  // The upper-case id passes the format check but is refused as not belonging to the order, which
  // shows task ids are matched case-sensitively.
  const std::string upper = [&] {
    std::string id = task_;
    for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
  }();
  // Refusals for stage moves: unknown keys, a null note in object form, arrays of the wrong
  // length, malformed or foreign ids, block fields, a stage that is not exact, a repeated stage,
  // and too short a note once the task is staged.
  struct Row {
    json payload;
    const char* sentence;
  } rows[] = {
      {{{"task_id", task_}, {"stage_code", "testing"}, {"priority", "high"}}, "Campos inválidos de produção."},
      {{{"task_id", task_}, {"stage_code", "testing"}, {"notes", nullptr}}, "Campos inválidos de produção."},
      {json::array(), "Campos inválidos de produção."},
      {json::array({task_, "testing", nullptr, "", nullptr, 1}), "Campos inválidos de produção."},
      {{{"task_id", "tarefa"}}, "Identificador inválido."},
      {{{"task_id", upper}, {"stage_code", "testing"}}, "Tarefa não pertence à OS."},
      {{{"task_id", numbered_id(5, 9)}, {"stage_code", "testing"}}, "Tarefa não pertence à OS."},
      {{{"task_id", task_}, {"stage_code", "testing"}, {"reason", "parts"}}, "Etapa não aceita campos de bloqueio."},
      {{{"task_id", task_}, {"stage_code", "Testing"}}, "Etapa inválida."},
      {{{"task_id", task_}, {"stage_code", ""}}, "Etapa inválida."},
      {{{"task_id", task_}, {"stage_code", "painting"}, {"notes", "repetida"}}, "A tarefa já está nesta etapa."},
      // A staged task moves only with a reason.
      {{{"task_id", task_}, {"stage_code", "testing"}, {"notes", "  ab  "}}, kNotes},
      {{{"task_id", task_}, {"stage_code", nullptr}, {"notes", ""}}, kNotes},
  };
  const auto version = version_of(order_);
  for (const auto& row : rows) EXPECT_EQ(refused("task_stage", row.payload), row.sentence) << row.payload.dump();
  // An unchanged version shows that none of the refusals wrote anything.
  EXPECT_EQ(version_of(order_), version);
  apply("task_stage", {{"task_id", task_}, {"stage_code", nullptr}, {"notes", "volta para a fila"}});
  EXPECT_EQ(production("stage_code"), "");
  // Moving a stageless task to no stage counts as staying in the same stage.
  EXPECT_EQ(refused("task_stage", {{"task_id", task_}, {"stage_code", nullptr}}), "A tarefa já está nesta etapa.");
  // Without a stage, the first placement takes a note of up to 2000 characters.
  EXPECT_EQ(refused("task_stage", {{"task_id", task_}, {"stage_code", "drying"}, {"notes", std::string(2001, 'n')}}),
            "Motivo inválido.");
  apply("task_stage", {{"task_id", task_}, {"stage_code", "drying"}, {"notes", std::string(2000, 'n')}});
  EXPECT_EQ(production("stage_code"), "drying");
}

// A key given twice in the payload is refused, even when its last value would do.
TEST_F(ProductionChanges, ARepeatedPayloadKeyIsRefused) {
  const json payload = {{"task_id", task_}, {"stage_code", "painting"}};
  // The duplicate stage_code is spliced into the raw text right after the payload's opening brace,
  // because a json object cannot hold a key twice.
  std::string text = json{{"input", production_input("task_stage", payload)}}.dump();
  const std::string opening = R"("payload":{)";
  text.insert(text.find(opening) + opening.size(), R"("stage_code":"testing",)");
  const auto version = version_of(order_);
  // The raw call answers with the "err:" prefix before the sentence.
  EXPECT_EQ(call("change_service_order", text), "err:Campos inválidos de produção.");
  EXPECT_EQ(version_of(order_), version);
  // The same payload without the duplicate is accepted, so the refusal came from the repeat alone.
  apply("task_stage", payload);
  EXPECT_EQ(production("stage_code"), "painting");
}

TEST_F(ProductionChanges, BlocksPauseAndReleasesKeepTheStage) {
  // The task is started first, so that blocking it can be seen to pause it.
  change(order_, "task", task_payload(task_, "in_progress"));
  apply("task_stage", {{"task_id", task_}, {"stage_code", "assembly"}});
  constexpr auto kReason = "Selecione um motivo de bloqueio válido.";
  // The reason must match exactly ("Parts" is refused), must be present, and comes with no
  // stage_code.
  EXPECT_EQ(refused("task_block", {{"task_id", task_}, {"reason", "Parts"}, {"notes", "sem peça"}}), kReason);
  EXPECT_EQ(refused("task_block", {{"task_id", task_}, {"notes", "sem peça"}}), kReason);
  EXPECT_EQ(refused("task_block", {{"task_id", task_}, {"reason", "parts"}, {"stage_code", "assembly"}, {"notes", "sem peça"}}),
            kReason);
  EXPECT_EQ(refused("task_block", {{"task_id", task_}, {"reason", "parts"}, {"notes", "ab"}}), kNotes);
  // A note the column would refuse (its trim keeps the tab) gets the note's sentence.
  EXPECT_EQ(refused("task_block", {{"task_id", task_}, {"reason", "parts"}, {"notes", std::string(2000, 'n') + "\t"}}),
            kNotes);
  EXPECT_EQ(refused("task_block", {{"task_id", task_}, {"reason", "parts"}, {"notes", "sem peça"}, {"material_id", "m"}}),
            "Identificador inválido.");
  // A material of another order: the block is refused and the pause before it undone.
  const auto other = create_order(2)["id"].get<std::string>();
  change(other, "material", material_payload(numbered_id(6, 1)));
  EXPECT_EQ(refused("task_block",
                    {{"task_id", task_}, {"reason", "parts"}, {"notes", "sem peça"}, {"material_id", numbered_id(6, 1)}}),
            "Bloqueio inválido: confira se o material pertence à mesma OS.");
  // The task is still in_progress, so the pause made before the failed block was rolled back.
  EXPECT_EQ(scalar("SELECT status FROM service_order_tasks WHERE id='" + task_ + "'"), "in_progress");

  change(order_, "material", material_payload(numbered_id(6, 2)));
  apply("task_block", {{"task_id", task_}, {"reason", "parts"}, {"notes", " sem peça "}, {"material_id", numbered_id(6, 2)}});
  const auto blocked = last_detail();
  EXPECT_EQ(blocked["before"]["status"], "in_progress");
  EXPECT_EQ(blocked["after"]["status"], "paused");
  EXPECT_EQ(blocked["after"]["production"]["stage_code"], "assembly");
  EXPECT_EQ(blocked["after"]["production"]["blocked_name"], "Ana Souza");
  // The notes are stored exactly as sent, with their surrounding spaces.
  EXPECT_EQ(production("block_notes"), " sem peça ");
  EXPECT_EQ(refused("task_block", {{"task_id", task_}, {"reason", "other"}, {"notes", "de novo"}}),
            "A tarefa já está bloqueada; libere antes de novo bloqueio.");
  // Blocked: moving between stages keeps the block; starting it again is refused.
  apply("task_stage", {{"task_id", task_}, {"stage_code", "testing"}, {"notes", "segue bloqueada"}});
  EXPECT_EQ(production("block_reason"), "parts");
  // While blocked, a task can change stage, but starting it through the ordinary task change is
  // refused.
  EXPECT_EQ(change_refusal(order_, "task", task_payload(task_, "in_progress")),
            "Libere o bloqueio da tarefa antes de iniciar, retomar ou concluir.");

  // A non-null reason is refused on release, while a null reason is accepted below.
  EXPECT_EQ(refused("task_unblock", {{"task_id", task_}, {"reason", "parts"}, {"notes", "chegou"}}),
            "Campos inesperados na liberação.");
  EXPECT_EQ(refused("task_unblock", {{"task_id", task_}, {"notes", "ok"}}), kNotes);
  apply("task_unblock", {{"task_id", task_}, {"reason", nullptr}, {"notes", "peça chegou"}});
  const auto released = last_detail();
  // Releasing a block keeps the stage and leaves the task paused; it does not resume it.
  EXPECT_EQ(released["after"]["status"], "paused");
  EXPECT_EQ(released["after"]["production"]["stage_code"], "testing");
  EXPECT_EQ(released["after"]["production"]["block_reason"], nullptr);
  EXPECT_EQ(released["after"]["production"]["blocked_material_id"], nullptr);
  EXPECT_EQ(released["note"], "peça chegou");
  EXPECT_EQ(refused("task_unblock", {{"task_id", task_}, {"notes", "de novo"}}), "A tarefa não está bloqueada.");
  // A pending task's block leaves it pending.
  const auto pending = numbered_id(5, 2);
  change(order_, "task", task_payload(pending, "pending"));
  apply("task_block", {{"task_id", pending}, {"reason", "technical"}, {"notes", "sem elevador"}});
  EXPECT_EQ(last_detail()["after"]["status"], "pending");
}

TEST_F(ProductionChanges, CancellingTheOrderReleasesEveryBlockAndClosedTasksAreFrozen) {
  const auto second = numbered_id(5, 0);  // sorts before task_
  change(order_, "task", task_payload(second, "pending"));
  apply("task_block", {{"task_id", task_}, {"reason", "parts"}, {"notes", "sem peça"}});
  apply("task_block", {{"task_id", second}, {"reason", "other"}, {"notes", "aguardando cliente"}});
  const auto cancelled = change(order_, "status", status_payload("cancelled", "cliente desistiu"));
  EXPECT_EQ(cancelled["status"], "cancelled");
  // The cancel event lists the released blocks under closed_blocks, ordered by task id rather than
  // by blocking order: second was blocked later but comes first.
  const auto blocks = cancelled["events"].back()["detail"]["closed_blocks"];
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]["task_id"], second);
  EXPECT_EQ(blocks[0]["production"]["block_reason"], "other");
  EXPECT_EQ(blocks[1]["task_id"], task_);
  EXPECT_EQ(scalar("SELECT count(*) FROM service_order_task_production WHERE block_reason IS NOT NULL"), "0");

  const auto open = create_order(3)["id"].get<std::string>();
  put_order_in(open, "in_progress");
  const auto done = numbered_id(5, 7);
  change(open, "task", task_payload(done, "pending"));
  change(open, "task", task_payload(done, "in_progress"));
  change(open, "task", task_payload(done, "completed"));
  // The input is built by hand because the fixture helpers always target order_.
  auto input = change_input(open, "task_stage", {{"task_id", done}, {"stage_code", "testing"}});
  input["source"] = "production";
  // A completed task refuses production changes.
  EXPECT_EQ(refusal("change_service_order", input), "Tarefa encerrada não pode ser alterada.");
}

}  // namespace
}  // namespace velno::test
