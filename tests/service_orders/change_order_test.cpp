// `change_service_order`'s frame through the real dispatcher: the refusals in their order, the
// size cap at its edge, repetition, the version, the closed-order gate, all-or-nothing.
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

constexpr auto kOrderClosed = "OS encerrada: registre correção rastreável no histórico.";

class ChangeOrder : public OrderCommands {
 protected:
  std::string order_ = create_order()["id"].get<std::string>();
};

TEST_F(ChangeOrder, RefusalsComeInTheFramesOrder) {
  const auto base = change_input(order_, "note", {{"notes", "anotação"}});
  const auto with = [&](const char* member, json value) {
    auto input = base;
    input[member] = std::move(value);
    return refusal("change_service_order", input);
  };
  // Each row breaks one step and every step after it; the earliest sentence answers.
  EXPECT_EQ(with("source", ""), "Origem de operação inválida.");
  EXPECT_EQ(with("source", "Production"), "Origem de operação inválida.");
  EXPECT_EQ(with("id", "ordem"), "Identificador inválido.");
  EXPECT_EQ(with("request_id", "pedido"), "Identificador inválido.");
  EXPECT_EQ(with("employee_id", "ana"), "Identificador inválido.");
  EXPECT_EQ(with("id", numbered_id(9, 9)), "OS não encontrada.");
  EXPECT_EQ(with("expected_version", 7), "A OS foi alterada. Reabra a ficha antes de salvar.");
  EXPECT_EQ(with("employee_id", ids::kArchivedEmployee), "Selecione funcionário ativo. A seleção não constitui autenticação.");
  EXPECT_EQ(with("action", "Task"), "Operação de OS inválida.");
  EXPECT_EQ(with("action", ""), "Operação de OS inválida.");
  EXPECT_EQ(with("action", "notes"), "Operação de OS inválida.");
  EXPECT_EQ(version_of(order_), 1);
  EXPECT_EQ(count("service_order_events"), "1");

  // The command text is capped at 30000 bytes: exactly that passes the cap (and fails later on
  // the note's length), one byte more is refused before anything is read.
  auto sized = base;
  sized["payload"]["notes"] = "";
  const auto empty_size = json(sized).dump().size();  // compact, keys sorted; the canonical text's size
  const auto command_size = [&](std::size_t notes) {
    auto input = base;
    input["payload"]["notes"] = std::string(notes, 'x');
    return input;
  };
  // The canonical text orders the envelope's members as declared; only the size matters here.
  const std::size_t fill = 30000 - empty_size;
  EXPECT_EQ(refusal("change_service_order", command_size(fill)), "Informe entre 3 e 2000 caracteres.");
  EXPECT_EQ(refusal("change_service_order", command_size(fill + 1)), "Operação excede o tamanho permitido.");
}

TEST_F(ChangeOrder, TheSameCallTwiceAppliesOnceAndSkipsTheVersionCheck) {
  auto input = change_input(order_, "note", {{"notes", "primeira"}});
  const auto first = answer("change_service_order", input);
  EXPECT_EQ(first["version"], 2);
  ASSERT_EQ(first["events"].size(), 2u);
  EXPECT_EQ(first["events"][1]["detail"].dump(), R"({"after":{"notes":"primeira"},"source":"order_form"})");
  change(order_, "note", {{"notes", "segunda"}});
  // Sent again unchanged (its version is now stale): the current order, nothing written.
  const auto again = answer("change_service_order", input);
  EXPECT_EQ(again["version"], 3);
  EXPECT_EQ(count("service_order_events"), "3");
  // The same request id with another payload, version or order is refused.
  auto other = input;
  other["payload"]["notes"] = "outra";
  EXPECT_EQ(refusal("change_service_order", other), "Chave de repetição reutilizada.");
  other = input;
  other["expected_version"] = 3;
  EXPECT_EQ(refusal("change_service_order", other), "Chave de repetição reutilizada.");
  other = input;
  other["id"] = create_order(2)["id"];
  EXPECT_EQ(refusal("change_service_order", other), "Chave de repetição reutilizada.");
  other = input;
  other["source"] = "order_form";  // "source" written only when present: another text
  EXPECT_EQ(refusal("change_service_order", other), "Chave de repetição reutilizada.");
}

TEST_F(ChangeOrder, TheStoredCommandIsTheCanonicalText) {
  const std::string request = numbered_id(2, 1);
  const std::string text = R"({"input":{ "payload" : {"notes":"linha\nnova \"aspas\" é/barra\u0001"},)"
                           R"("action":"note","employee_id":")" + std::string(ids::kEmployee) +
                           R"(","request_id":")" + request + R"(","expected_version":1,"id":")" + order_ +
                           R"(","source":"production"}})";
  ASSERT_TRUE(call("change_service_order", text).starts_with("ok:"));
  EXPECT_EQ(scalar("SELECT command FROM service_order_events WHERE request_id='" + request + "'"),
            R"({"source":"production","id":")" + order_ + R"(","expected_version":1,"request_id":")" + request +
                R"(","employee_id":")" + ids::kEmployee +
                R"(","action":"note","payload":{"notes":"linha\nnova \"aspas\" é/barra\u0001"}})");
  EXPECT_EQ(scalar("SELECT json_extract(detail,'$.source') FROM service_order_events WHERE request_id='" + request + "'"),
            "production");
}

TEST_F(ChangeOrder, ClosedOrdersTakeOnlyCorrectionsAndTheDelivery) {
  const auto payloads = std::vector<std::pair<std::string, json>>{
      {"task", task_payload(numbered_id(5, 1), "pending")},
      {"material", material_payload(numbered_id(6, 1))},
      {"header", {{"employee_id", nullptr}, {"due_date", ""}, {"notes", ""}}},
      {"status", status_payload("cancelled")},
      {"note", {{"notes", "anotação"}}},
      {"task_stage", {{"task_id", numbered_id(5, 1)}, {"stage_code", "painting"}}},
  };
  for (const char* status : {"completed", "delivered", "cancelled"}) {
    const auto order = create_order(next_request_++)["id"].get<std::string>();
    put_order_in(order, status);
    const auto version = version_of(order);
    for (const auto& [action, payload] : payloads) {
      EXPECT_EQ(change_refusal(order, action, payload), kOrderClosed) << status << " " << action;
    }
    const auto corrected = change(order, "correction", {{"notes", "correção registrada"}});
    EXPECT_EQ(corrected["version"], version) << status;  // a correction leaves the order as it is
    EXPECT_EQ(corrected["events"].back()["action"], "correction");
    const auto delivery = status_payload("delivered", "", "2030-01-01T10:00:00.000Z");
    if (std::string_view(status) == "completed") {
      const auto delivered = change(order, "status", delivery);
      EXPECT_EQ(delivered["status"], "delivered");
      EXPECT_EQ(delivered["version"], version + 1);
      EXPECT_EQ(delivered["delivered_by"], ids::kEmployee);
      EXPECT_EQ(delivered["delivered_name"], "Ana Souza");
    } else {
      EXPECT_EQ(change_refusal(order, "status", delivery), kOrderClosed) << status;
    }
  }
}

TEST_F(ChangeOrder, ARefusedActionLeavesNothingBehind) {
  put_order_in(order_, "in_progress");
  const auto task = numbered_id(5, 1);
  change(order_, "task", task_payload(task, "pending"));
  change(order_, "task_block", {{"task_id", task}, {"reason", "parts"}, {"notes", "aguardando peça"}});
  const auto version = version_of(order_);
  const auto events = count("service_order_events");
  // Cancelling the task releases its block before the new responsible is found archived.
  const auto input = change_input(order_, "task", task_payload(task, "cancelled", "cliente desistiu", ids::kArchivedEmployee));
  EXPECT_EQ(refusal("change_service_order", input), "Selecione funcionário ativo. A seleção não constitui autenticação.");
  EXPECT_EQ(version_of(order_), version);
  EXPECT_EQ(count("service_order_events"), events);
  EXPECT_EQ(scalar("SELECT block_reason FROM service_order_task_production"), "parts");
  EXPECT_EQ(scalar("SELECT status FROM service_order_tasks WHERE id='" + task + "'"), "pending");
  // The refused call left its request id free: sent again once it can apply, it applies.
  exec("UPDATE employees SET archived_at=NULL WHERE id='" + std::string(ids::kArchivedEmployee) + "'");
  const auto applied = answer("change_service_order", input);
  EXPECT_EQ(applied["tasks"][0]["status"], "cancelled");
  EXPECT_EQ(applied["tasks"][0]["employee_name"], "Carla Dias");
  EXPECT_EQ(scalar("SELECT block_reason IS NULL FROM service_order_task_production"), "1");
  EXPECT_EQ(scalar("SELECT json_extract(detail,'$.closed_blocks[0].production.block_reason') FROM service_order_events "
                   "ORDER BY sequence DESC LIMIT 1"),
            "parts");
}

}  // namespace
}  // namespace velno::test
