// The actions of `change_service_order` through the real dispatcher: the order and task
// transition tables, completion, delivery, cancellation, reservations, and what each action
// writes and records.
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// outcome answers "" for every "ok:" reply, so this entry in a table means the change is applied.
constexpr auto kApplied = "";
// Refusal for any move out of a delivered or cancelled order, and out of a completed one except to
// delivered, as the status table below shows.
constexpr auto kClosed = "OS encerrada: registre correção rastreável no histórico.";
// Refusal for an order move that the table lacks while the order is still open to change.
constexpr auto kOrderMove = "Transição de OS inválida.";
// Refusal for a task move that the table lacks, including a new task created in any status other
// than pending.
constexpr auto kTaskMove = "Transição de tarefa inválida.";
// Refusal for editing a completed or cancelled task, and for a task id that belongs to another
// order.
constexpr auto kTaskClosed = "Tarefa encerrada ou pertencente a outra OS.";

// Adds two helpers to the shared fixture: orders placed straight into a status, and a change call
// reduced to its refusal text.
class OrderActions : public OrderCommands {
 protected:
  // An order in `status` whose tasks are all completed, so that it may be completed.
  std::string order_in(std::string_view status) {
    // Each call takes a new request number, so repeated calls in one test send distinct request
    // ids.
    const auto order = create_order(next_request_++)["id"].get<std::string>();
    // On the way to completed or delivered, put_order_in already inserts a completed task, so the
    // guard below skips those statuses, and cancelled too.
    put_order_in(order, status);
    // The other statuses get one completed task here, so a move to completed is never refused for
    // lack of one and the tables test only the transition.
    if (status != "completed" && status != "delivered" && status != "cancelled") {
      // Task ids use series 98 and consume a request number, so they never repeat and never clash
      // with put_order_in's series 99.
      exec("INSERT INTO service_order_tasks(id,order_id,description,specialty,priority,status,completed_at) VALUES('" +
           numbered_id(98, next_request_++) + "','" + order + "','Pronto','brakes','normal','completed','2026-03-03T10:00:00.000Z')");
    }
    return order;
  }
  // Unlike change, this never fails the test by itself; it returns the refusal so the test can
  // compare it.
  std::string outcome(const std::string& order, std::string action, json payload) {
    const auto text = call_input("change_service_order", change_input(order, std::move(action), std::move(payload)));
    // Drops the four-character "err:" prefix; any reply not starting with "ok:" is taken to have
    // that shape.
    return text.starts_with("ok:") ? "" : text.substr(4);
  }
};

// Every pair of the seven order statuses, staying in place included, runs on its own fresh order
// so no move affects the next case.
TEST_F(OrderActions, OrderStatusTable) {
  // Rows and columns of expected follow this order.
  const char* statuses[] = {"draft", "open", "in_progress", "waiting_parts", "completed", "delivered", "cancelled"};
  // expected[from][to]
  const char* expected[7][7] = {
      {kOrderMove, kApplied, kOrderMove, kOrderMove, kOrderMove, kOrderMove, kApplied},
      {kOrderMove, kOrderMove, kApplied, kApplied, kOrderMove, kOrderMove, kApplied},
      {kOrderMove, kOrderMove, kOrderMove, kApplied, kApplied, kOrderMove, kApplied},
      {kOrderMove, kOrderMove, kApplied, kOrderMove, kOrderMove, kOrderMove, kApplied},
      {kClosed, kClosed, kClosed, kClosed, kClosed, kApplied, kClosed},
      {kClosed, kClosed, kClosed, kClosed, kClosed, kClosed, kClosed},
      {kClosed, kClosed, kClosed, kClosed, kClosed, kClosed, kClosed},
  };
  // 49 cases in all; each one builds a new order, so later rows do not see earlier writes.
  for (int from = 0; from < 7; ++from) {
    for (int to = 0; to < 7; ++to) {
      const auto order = order_in(statuses[from]);
      const auto version = version_of(order);
      // Only a move to delivered carries a delivery instant; every other move sends an empty one.
      const bool delivery = std::string_view(statuses[to]) == "delivered";
      // The note "motivo" has six characters, enough for the three-character minimum that
      // cancelling checks (see StatusChecksInOrder).
      const auto result = outcome(order, "status",
                                  status_payload(statuses[to], "motivo", delivery ? "2030-01-01T00:00:00.000Z" : ""));
      EXPECT_EQ(result, expected[from][to]) << statuses[from] << " -> " << statuses[to];
      // A refusal is any non-empty text.
      const bool applied = result.empty();
      // A refused move must leave the stored status as it was.
      EXPECT_EQ(scalar("SELECT status FROM service_orders WHERE id='" + order + "'"),
                applied ? statuses[to] : statuses[from]);
      // The version rises by exactly one per applied change and stays the same on a refusal.
      EXPECT_EQ(version_of(order), applied ? version + 1 : version) << statuses[from] << " -> " << statuses[to];
    }
  }
}

// All 25 task moves inside one in-progress order, each pair on a new task id.
TEST_F(OrderActions, TaskStatusTable) {
  const char* statuses[] = {"pending", "in_progress", "paused", "completed", "cancelled"};
  // Rows are the from status and columns the to status; staying in a status is an edit, allowed
  // for pending, in_progress and paused.
  const char* expected[5][5] = {
      {kApplied, kApplied, kTaskMove, kTaskMove, kApplied},
      {kTaskMove, kApplied, kApplied, kApplied, kApplied},
      {kTaskMove, kApplied, kApplied, kTaskMove, kApplied},
      {kTaskClosed, kTaskClosed, kTaskClosed, kTaskClosed, kTaskClosed},
      {kTaskClosed, kTaskClosed, kTaskClosed, kTaskClosed, kTaskClosed},
  };
  // The order runs so that starting a task is not refused for the order's status.
  const auto order = order_in("in_progress");
  // n numbers the pairs, giving task ids 1 to 25 of series 5.
  int n = 0;
  for (int from = 0; from < 5; ++from) {
    for (int to = 0; to < 5; ++to) {
      const auto task = numbered_id(5, ++n);
      // Each task is created pending and then walked to its from status along applied moves:
      // through in_progress for rows 1 to 3, then to paused or completed.
      change(order, "task", task_payload(task, "pending", "motivo"));
      if (from == 1 || from == 2 || from == 3) change(order, "task", task_payload(task, "in_progress", "motivo"));
      if (from == 2) change(order, "task", task_payload(task, "paused", "motivo"));
      if (from == 3) change(order, "task", task_payload(task, "completed", "motivo"));
      // Cancelled is reached straight from pending, a move the table allows.
      if (from == 4) change(order, "task", task_payload(task, "cancelled", "motivo"));
      // The setup change calls fail the test on their own if a step is refused, so a broken table
      // row shows up there as well as here.
      EXPECT_EQ(outcome(order, "task", task_payload(task, statuses[to], "motivo")), expected[from][to])
          << statuses[from] << " -> " << statuses[to];
    }
  }
  // A new task starts pending; any other status is a transition the table does not have.
  EXPECT_EQ(outcome(order, "task", task_payload(numbered_id(5, 99), "in_progress")), kTaskMove);
  // A task of another order is not this order's to edit.
  EXPECT_EQ(outcome(order_in("in_progress"), "task", task_payload(numbered_id(5, 1), "pending")), kTaskClosed);
}

// An order can be completed only with at least one completed task and no task pending, in progress
// or paused.
TEST_F(OrderActions, CompletionNeedsACompletedTaskAndNoneUnfinished) {
  constexpr auto kUnfinished = "Conclua ou cancele as tarefas pendentes; ao menos uma deve estar concluída.";
  // Unlike order_in, this adds no completed task, so each order starts with none.
  const auto in_progress = [&] {
    const auto order = create_order(next_request_++)["id"].get<std::string>();
    put_order_in(order, "in_progress");
    return order;
  };
  // No tasks at all.
  const auto none = in_progress();
  EXPECT_EQ(outcome(none, "status", status_payload("completed")), kUnfinished);
  // A single cancelled task: cancelled tasks do not count as completed.
  const auto cancelled = in_progress();
  change(cancelled, "task", task_payload(numbered_id(5, 1), "pending"));
  // Cancelling a task needs a reason, hence the note.
  change(cancelled, "task", task_payload(numbered_id(5, 1), "cancelled", "desistência"));
  EXPECT_EQ(outcome(cancelled, "status", status_payload("completed")), kUnfinished);
  // A paused task counts as unfinished.
  const auto paused = in_progress();
  change(paused, "task", task_payload(numbered_id(5, 2), "pending"));
  change(paused, "task", task_payload(numbered_id(5, 2), "in_progress"));
  change(paused, "task", task_payload(numbered_id(5, 2), "paused"));
  EXPECT_EQ(outcome(paused, "status", status_payload("completed")), kUnfinished);
  // One completed task beside a cancelled one is enough, since cancelled tasks do not block
  // completion.
  const auto mixed = in_progress();
  change(mixed, "task", task_payload(numbered_id(5, 3), "pending"));
  change(mixed, "task", task_payload(numbered_id(5, 3), "in_progress"));
  change(mixed, "task", task_payload(numbered_id(5, 3), "completed"));
  change(mixed, "task", task_payload(numbered_id(5, 4), "pending"));
  change(mixed, "task", task_payload(numbered_id(5, 4), "cancelled", "desistência"));
  EXPECT_EQ(change(mixed, "status", status_payload("completed"))["status"], "completed");
}

// Each refusal names the first check that fails, so the calls are arranged to fail one check at a
// time.
TEST_F(OrderActions, StatusChecksInOrder) {
  const auto order = order_in("open");
  // 2001 characters is one over the note limit, and it is refused for length although open to open
  // is itself not a valid move.
  EXPECT_EQ(outcome(order, "status", status_payload("open", std::string(2001, 'x'))), "Informe entre 0 e 2000 caracteres.");
  EXPECT_EQ(outcome(order, "status", status_payload("completed")), kOrderMove);
  // A valid move with confirmed set to false is refused for want of confirmation.
  auto unconfirmed = status_payload("in_progress");
  unconfirmed["confirmed"] = false;
  EXPECT_EQ(outcome(order, "status", unconfirmed), "Confirme explicitamente a mudança de status.");
  // Four characters counting the spaces, yet refused under the minimum of three, so the
  // surrounding spaces are not counted; cancelling needs a note that moving to in_progress does
  // not.
  EXPECT_EQ(outcome(order, "status", status_payload("cancelled", " ab ")), "Informe entre 3 e 2000 caracteres.");
  // A delivery instant sent with another status is left out of the record.
  const auto moved = change(order, "status", status_payload("in_progress", "", "2030-01-01T00:00:00.000Z"));
  // The record holds the old status as before and the sent fields as after, without delivered_at,
  // plus the source.
  EXPECT_EQ(moved["events"].back()["detail"].dump(),
            R"({"after":{"confirmed":true,"notes":"","status":"in_progress"},"before":"open","source":"order_form"})");
}

// A delivery instant must be a strict timestamp with milliseconds and Z, hold real calendar and
// clock values, and not precede the order's opening.
TEST_F(OrderActions, DeliveryInstantTable) {
  // A fixture order opened at a known instant, completed.
  const std::string order = numbered_id(97, 1);
  exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,identity,created_at) "
       "VALUES('" + order + "',500,'" + numbered_id(97, 2) + "','{}','" + ids::kCustomer + "','" + ids::kVehicle +
       "','{}','2026-03-01T10:00:00.500Z')");
  // put_order_in walks it to open and in_progress, adds a completed task, then completes it.
  put_order_in(order, "completed");
  constexpr auto kInvalid = "Informe data e hora válidas da entrega.";
  // The rows cover an impossible day, hour 24, a space separator, too few or too many fraction
  // digits, minute or second 60, a bare sign offset, a lowercase separator and an empty value; the
  // last is one millisecond before the opening.
  struct Row {
    const char* instant;
    const char* sentence;
  } rows[] = {
      {"2026-02-30T10:00:00.000Z", kInvalid},
      {"2026-03-10T24:00:00.000Z", kInvalid},
      {"2026-03-10 10:00:00.000Z", kInvalid},
      {"2026-03-10T10:00:00Z", kInvalid},
      {"2026-03-10T10:60:00.000Z", kInvalid},
      {"2026-03-10T10:00:60.000Z", kInvalid},
      {"2026-03-10T10:00:00.000+", kInvalid},
      {"2026-03-10t10:00:00.000Z", kInvalid},
      {"2026-03-10T10:00:00.0000Z", kInvalid},
      {"", kInvalid},
      {"2026-03-01T10:00:00.499Z", "Entrega não pode anteceder a abertura."},
  };
  // Each refusal leaves the order completed, so the same order serves every row.
  for (const auto& row : rows) {
    EXPECT_EQ(outcome(order, "status", status_payload("delivered", "", row.instant)), row.sentence) << row.instant;
  }
  // An instant equal to the opening is accepted: the bound includes it.
  const auto delivered = change(order, "status", status_payload("delivered", "", "2026-03-01T10:00:00.500Z"));
  EXPECT_EQ(delivered["delivered_at"], "2026-03-01T10:00:00.500Z");
  // 2 after the one applied change; the refused rows above left the version unchanged.
  EXPECT_EQ(delivered["version"], 2);
  // The event records the instant under after and the previous status under before.
  EXPECT_EQ(delivered["events"].back()["detail"]["after"]["delivered_at"], "2026-03-01T10:00:00.500Z");
  EXPECT_EQ(delivered["events"].back()["detail"]["before"], "completed");
  // Far in the future is accepted too.
  const auto later = order_in("completed");
  EXPECT_EQ(change(later, "status", status_payload("delivered", "", "2099-12-31T23:59:59.999Z"))["status"], "delivered");
}

// An open stock reservation on the order blocks completing and cancelling, but not other moves.
TEST_F(OrderActions, APendingReservationBlocksClosing) {
  const auto order = order_in("in_progress");
  // Fixture rows as inventory writes them: stock in, then a reservation with its entry.
  const std::string product = numbered_id(80, 1);
  // Builds the inventory event row that a movement or a reservation entry points to through
  // event_id.
  const auto event = [&](const std::string& id) {
    return "INSERT INTO inventory_events(id,request_id,command,entity_id,action,detail,employee_id,employee_name) "
           "VALUES('" + id + "','req-" + id + "','{}','" + product + "','stock','{}','" + ids::kEmployee + "','Ana Souza');";
  };
  exec("INSERT INTO inventory_products(id,sku,name,unit) VALUES('" + product + "','P-1','Pastilha','unit')");
  // Puts 5000 milli in stock, inserted with its event in one transaction.
  exec("BEGIN;" + event("ev-in") +
       "INSERT INTO inventory_movements(id,product_id,quantity_milli,kind,event_id,notes) VALUES('mv-in','" + product +
       "',5000,'in','ev-in','Entrada');COMMIT;");
  // Reserves 1000 milli for this order; the reservation names its initial entry before that entry
  // is inserted, both inside one transaction.
  exec("BEGIN;" + event("ev-r1") + "INSERT INTO inventory_reservations(id,product_id,order_id,initial_entry_id) VALUES('r1','" +
       product + "','" + order + "','r1-e');INSERT INTO inventory_reservation_entries(id,reservation_id,kind,quantity_milli,"
       "event_id,notes) VALUES('r1-e','r1','reserve',1000,'ev-r1','Reserva');COMMIT;");
  constexpr auto kReserved =
      "Há reservas de estoque pendentes. Consuma ou libere explicitamente o saldo em Estoque antes de encerrar/cancelar "
      "a OS.";
  EXPECT_EQ(outcome(order, "status", status_payload("completed")), kReserved);
  EXPECT_EQ(outcome(order, "status", status_payload("cancelled")), kReserved);
  // The order's document lists the reservation with all 1000 milli still remaining and its
  // product's sku.
  const auto document = answer("get_service_order", {{"id", order}});
  ASSERT_EQ(document["stock_reservations"].size(), 1u);
  EXPECT_EQ(document["stock_reservations"][0]["remaining_milli"], 1000);
  EXPECT_EQ(document["stock_reservations"][0]["sku"], "P-1");
  // Moving to waiting_parts closes nothing, so the reservation does not block it.
  EXPECT_EQ(change(order, "status", status_payload("waiting_parts"))["status"], "waiting_parts");
}

// Task edits record the previous row in the event and keep the responsible's name copied when the
// task was created.
TEST_F(OrderActions, TaskEditsRecordTheirBeforeAndKeepTheResponsiblesName) {
  const auto order = order_in("open");
  const auto task = numbered_id(5, 1);
  // Creating a task records before as null.
  const auto created = change(order, "task", task_payload(task, "pending"));
  const auto& event = created["events"].back()["detail"];
  EXPECT_EQ(event["before"], nullptr);
  EXPECT_EQ(event["after"]["employee_name"], "Ana Souza");
  // The register's name changes; keeping the same responsible keeps the name copied before.
  exec("UPDATE employees SET name='Ana S. Souza' WHERE id='" + std::string(ids::kEmployee) + "'");
  auto edit = task_payload(task, "pending");
  // 500 characters followed by two spaces is accepted and stored as sent, so trailing spaces do
  // not count against the 500 limit.
  edit["description"] = std::string(500, 'd') + "  ";
  const auto edited = change(order, "task", edit);
  // The responsible is the same, so the name copied before stays.
  EXPECT_EQ(edited["tasks"].back()["employee_name"], "Ana Souza");
  EXPECT_EQ(edited["tasks"].back()["description"], std::string(500, 'd') + "  ");
  const auto before = edited["events"].back()["detail"]["before"];
  // The before snapshot holds 11 fields of the task row.
  EXPECT_EQ(before.size(), 11u);
  // The snapshot shows the description as created.
  EXPECT_EQ(before["description"], "Trocar pastilhas");
  // A trailing tab past the limit is refused as the column measures it, with the field's sentence.
  edit["description"] = std::string(500, 'd') + "\t";
  EXPECT_EQ(outcome(order, "task", edit), "Informe entre 1 e 500 caracteres.");
  // 2000 characters plus a newline is refused, so a trailing newline counts toward the 2000 limit
  // of notes.
  EXPECT_EQ(outcome(order, "task", task_payload(task, "pending", std::string(2000, 'n') + "\n")),
            "Informe entre 0 e 2000 caracteres.");
  // Starting needs the order in progress, a responsible, and no block.
  EXPECT_EQ(outcome(order, "task", task_payload(task, "in_progress")), "Coloque a OS em execução antes de iniciar a tarefa.");
  put_order_in(order, "in_progress");
  // std::nullopt sends employee_id as null.
  EXPECT_EQ(outcome(order, "task", task_payload(task, "in_progress", "", std::nullopt)), "Informe o responsável pela tarefa.");
  const auto started = change(order, "task", task_payload(task, "in_progress"));
  const auto started_at = started["tasks"].back()["started_at"];
  EXPECT_TRUE(started_at.is_string());
  change(order, "task", task_payload(task, "paused"));
  // Resuming after a pause keeps the first started_at.
  const auto resumed = change(order, "task", task_payload(task, "in_progress"));
  EXPECT_EQ(resumed["tasks"].back()["started_at"], started_at);
  // Editing a running task while the order waits for parts is a start without the order running.
  change(order, "status", status_payload("waiting_parts"));
  EXPECT_EQ(outcome(order, "task", task_payload(task, "in_progress")), "Coloque a OS em execução antes de iniciar a tarefa.");
  // A series 7 id matches no seeded employee and is refused with the active-employee sentence.
  EXPECT_EQ(outcome(order, "task", task_payload(task, "paused", "", numbered_id(7, 7))),
            "Selecione funcionário ativo. A seleção não constitui autenticação.");
  auto priority = task_payload(task, "paused");
  // The priority is compared as written, so a capitalised value is refused.
  priority["priority"] = "Urgent";
  EXPECT_EQ(outcome(order, "task", priority), "Prioridade inválida.");
  auto date = task_payload(task, "paused");
  // 2023 is not a leap year.
  date["due_date"] = "2023-02-29";
  EXPECT_EQ(outcome(order, "task", date), "Data inválida.");
}

// Materials move between planned and used in either direction; the quantity must lie in 1 to
// 1'000'000'000 milli and the status must be written exactly.
TEST_F(OrderActions, MaterialsMoveFreelyAndStayWithTheirOrder) {
  const auto order = order_in("open");
  const auto material = numbered_id(6, 1);
  // The upper bound of the quantity is accepted.
  EXPECT_EQ(change(order, "material", material_payload(material, 1'000'000'000, "used"))["materials"][0]["status"], "used");
  // Used goes back to planned.
  const auto back = change(order, "material", material_payload(material, 1, "planned"));
  // The before snapshot holds the material's five editable fields, keys in sorted order.
  EXPECT_EQ(back["events"].back()["detail"]["before"].dump(),
            R"({"description":"Pastilha","notes":"","quantity_milli":1000000000,"status":"used","unit":"unit"})");
  constexpr auto kInvalid = "Quantidade ou situação do material inválida.";
  // Zero milli is refused.
  EXPECT_EQ(outcome(order, "material", material_payload(material, 0)), kInvalid);
  // One over the upper bound is refused.
  EXPECT_EQ(outcome(order, "material", material_payload(material, 1'000'000'001)), kInvalid);
  // The status is compared as written.
  EXPECT_EQ(outcome(order, "material", material_payload(material, 5, "Used")), kInvalid);
  // The same material id on another order is refused.
  EXPECT_EQ(outcome(order_in("open"), "material", material_payload(material)), "Material de outra OS.");
}

// The header sets the responsible with a copied name, keeps that copy while the same employee is
// sent, and clears both with a null id.
TEST_F(OrderActions, HeaderSetsAndClearsTheResponsible) {
  const auto order = order_in("open");
  // 2024 is a leap year, so the leap day is accepted.
  const auto set = change(order, "header", {{"employee_id", ids::kOtherEmployee}, {"due_date", "2024-02-29"}, {"notes", "n"}});
  EXPECT_EQ(set["employee_name"], "Bruno Lima");
  EXPECT_EQ(set["due_date"], "2024-02-29");
  // Renames the employee straight in the register.
  exec("UPDATE employees SET name='Bruno L.' WHERE id='" + std::string(ids::kOtherEmployee) + "'");
  // Sending the same employee keeps the name copied earlier.
  EXPECT_EQ(change(order, "header", {{"employee_id", ids::kOtherEmployee}, {"due_date", ""}, {"notes", ""}})["employee_name"],
            "Bruno Lima");
  // A null employee_id clears the id and leaves the copied name empty.
  const auto cleared = change(order, "header", {{"employee_id", nullptr}, {"due_date", ""}, {"notes", ""}});
  EXPECT_EQ(cleared["employee_id"], nullptr);
  EXPECT_EQ(cleared["employee_name"], "");
  // The before snapshot holds the four header fields as they were.
  EXPECT_EQ(cleared["events"].back()["detail"]["before"].dump(),
            R"({"due_date":"","employee_id":")" + std::string(ids::kOtherEmployee) +
                R"(","employee_name":"Bruno Lima","notes":""})");
  // 4000 characters plus a newline is one over the header's notes limit.
  EXPECT_EQ(outcome(order, "header", {{"employee_id", nullptr}, {"due_date", ""}, {"notes", std::string(4000, 'n') + "\n"}}),
            "Informe entre 0 e 4000 caracteres.");
  // Only the year-month-day form is accepted.
  EXPECT_EQ(outcome(order, "header", {{"employee_id", nullptr}, {"due_date", "29/02/2024"}, {"notes", ""}}), "Data inválida.");
  // "ok" has two characters, under the three the note action needs.
  EXPECT_EQ(outcome(order, "note", {{"notes", "ok"}}), "Informe entre 3 e 2000 caracteres.");
  // Exactly 2000 characters is accepted.
  EXPECT_EQ(outcome(order, "note", {{"notes", std::string(2000, 'n')}}), kApplied);
}

}  // namespace
}  // namespace velno::test
