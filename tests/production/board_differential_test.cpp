// The shaped board query against the straightforward one (board_reference.hpp) on generated
// workshops: ties of urgency, due date and number, empty due dates, blocked and unassigned
// tasks, tasks without a stage, every order status, searches with and without accents, for a
// table of filter combinations; then again after changes made through the commands, which the
// kept totals follow.
#include <random>

#include "json/canonical_json.hpp"
#include "production/board_reference.hpp"
#include "service_orders/order_fixture.hpp"

namespace velno::test {
namespace {

using nlohmann::json;

// Compares load_production_board's answer, byte for byte, with reference::load_board run on the
// same database while the database lock is held, both encoded as canonical JSON. generate fills
// the tables directly from a seeded mt19937, so a given seed always builds the same workshop, and
// filter_table builds the inputs to try. expect_same_board runs one input through both paths and
// adds the reference total to total_cards_. The first test repeats the table for three seeds. The
// second loads the board between commands, raw updates from a second connection and a refused
// change, checking after each that the two answers still agree.
class BoardDifferential : public OrderCommands {
 protected:
  // A workshop of `orders` orders with up to five tasks each, written as fixture rows.
  void generate(unsigned seed, int orders) {
    // Seeding fixes the whole draw sequence, so a failing workshop can be rebuilt from its seed
    // alone.
    std::mt19937 random(seed);
    // pick takes random() modulo the array's size; repeated entries, such as the two empty due
    // dates or the two "normal" priorities, make those values twice as likely.
    const auto pick = [&](auto&& values) { return values[random() % std::size(values)]; };
    const char* const statuses[] = {"draft", "open", "in_progress", "waiting_parts", "completed", "delivered", "cancelled"};
    // Empty strings give orders and tasks without a due date; the dates fall before, on and after
    // 2026-03-12, the "today" every input in the table uses.
    const char* const dues[] = {"", "", "2026-03-10", "2026-03-12", "2026-03-12", "2026-03-15"};
    const char* const days[] = {"2026-03-01", "2026-03-05", "2026-03-09", "2026-03-12"};
    // "NULL" is spliced into the SQL unquoted, leaving the order or task unassigned; the other
    // entries are quoted ids.
    const char* const employees[] = {"NULL", "'33333333-3333-4333-8333-111111111111'",
                                     "'33333333-3333-4333-8333-222222222222'"};
    const char* const identities[] = {
        R"({"customer":{"name":"Cliente Óscar"},"vehicle":{"model":"Uno","plate":"ABC1D23"}})",
        R"({"customer":{"name":"Maria"},"vehicle":{"brand":"VW","model":"Gol","plate":"XYZ9W87"}})",
        R"({"vehicle":{"plate":"QQQ0A00"}})", R"({})"};
    const char* const specialties[] = {"brakes", "paint", "elétrica", "custom"};
    const char* const descriptions[] = {"Troca de óleo", "Pintura do para-choque", "Revisão elétrica", "Alinhamento"};
    const char* const priorities[] = {"low", "normal", "normal", "high", "urgent"};
    // An empty stage writes no production row unless the task is blocked, while "NULL" writes a
    // row with no stage code.
    const char* const stages[] = {"", "NULL", "'painting'", "'testing'"};

    exec("BEGIN IMMEDIATE");  // one commit for the whole workshop, not one per row
    // Numbers are seed × 1000 + 1 … orders, e.g. 1001 … 1030 for seed 1, so seeds do not share
    // numbers; shuffling makes number order differ from insertion and id order.
    std::vector<int> numbers(static_cast<std::size_t>(orders));
    for (int i = 0; i < orders; ++i) numbers[static_cast<std::size_t>(i)] = static_cast<int>(seed) * 1000 + i + 1;
    std::shuffle(numbers.begin(), numbers.end(), random);
    int task_number = 0;
    for (int i = 0; i < orders; ++i) {
      const std::string id = numbered_id(200 + static_cast<int>(seed), i);
      const std::string status = pick(statuses);
      // Every order is inserted as draft or open and reaches its drawn status only through the
      // UPDATEs below, e.g. delivered goes open, in_progress, completed, then delivered.
      exec("INSERT INTO service_orders(id,number,request_id,request_payload,customer_id,vehicle_id,employee_id,"
           "employee_name,identity,status,due_date,created_at) VALUES('" + id + "'," +
           std::to_string(numbers[static_cast<std::size_t>(i)]) + ",'req-" + id + "','{}','" + ids::kCustomer + "','" +
           ids::kVehicle + "'," + pick(employees) + ",'Responsável','" + pick(identities) + "','" +
           (status == "draft" ? "draft" : "open") + "','" + pick(dues) + "','" + pick(days) + "T1" +
           std::to_string(random() % 10) + ":00:00.000Z')");
      const bool closes_done = status == "completed" || status == "delivered";
      // Completed and delivered orders get one to six tasks, so they always have at least one; the
      // others get zero to five.
      const int tasks = static_cast<int>(random() % 6) + (closes_done ? 1 : 0);
      for (int t = 0; t < tasks; ++t) {
        // Task ids out of the order's insertion order, so that id order matters.
        const std::string task = numbered_id(400 + static_cast<int>(seed), static_cast<int>(random() % 100000) * 10 + t);
        // Tasks of a closing order are all finished: the first is always completed, and each later
        // one is completed two times in three and cancelled otherwise.
        std::string task_status = closes_done ? (t == 0 || random() % 3 ? "completed" : "cancelled")
                                              : pick(std::array{"pending", "in_progress", "paused", "completed", "cancelled"});
        exec("INSERT INTO service_order_tasks(id,order_id,description,specialty,employee_id,employee_name,priority,"
             "status,due_date,completed_at,notes) VALUES('" + task + "','" + id + "','" + pick(descriptions) + "','" +
             pick(specialties) + "'," + pick(employees) + ",'Técnico','" + pick(priorities) + "','" + task_status +
             "','" + pick(dues) + "'," + (task_status == "completed" ? "'2026-03-11T10:00:00.000Z'" : "NULL") +
             ",'nota " + std::to_string(++task_number) + "')");
        const std::string stage = pick(stages);
        const bool open_task = task_status != "completed" && task_status != "cancelled";
        // Only open tasks that are not in progress, and whose order is not drawn as cancelled, can
        // be blocked, one time in three.
        const bool blockable = open_task && task_status != "in_progress" && status != "cancelled" && random() % 3 == 0;
        // A stage of "NULL" is not empty, so an open task can get a production row with no stage
        // code; a blocked task drawn with an empty stage gets NULL too.
        if ((!stage.empty() && open_task) || blockable) {
          exec("INSERT INTO service_order_task_production(task_id,stage_code,block_reason,block_notes,blocked_at,"
               "blocked_by,blocked_name) VALUES('" + task + "'," + (stage.empty() ? "NULL" : stage) + "," +
               (blockable ? std::string("'") + pick(std::array{"parts", "technical", "other"}) +
                                "','Aguardando','2026-03-11T10:00:00.000Z','" + ids::kEmployee + "','Ana Souza'"
                          : std::string("NULL,NULL,NULL,NULL,NULL")) +
               ")");
        }
      }
      const auto move = [&](const char* to) { exec("UPDATE service_orders SET status='" + std::string(to) + "' WHERE id='" + id + "'"); };
      if (status == "in_progress" || closes_done) move("in_progress");
      if (status == "waiting_parts") move("waiting_parts");
      if (status == "cancelled") move("cancelled");
      // Closing orders pass through in_progress and completed; delivered ones then get the
      // delivery columns in a separate update.
      if (closes_done) move("completed");
      if (status == "delivered") {
        exec("UPDATE service_orders SET status='delivered',delivered_at='2026-03-12T10:00:00.000Z',delivered_by='" +
             std::string(ids::kEmployee) + "',delivered_name='Ana Souza' WHERE id='" + id + "'");
      }
    }
    // All rows and status moves become visible to both queries in this single commit.
    exec("COMMIT");
  }

  // Both answers for one input, byte for byte.
  void expect_same_board(const json& input) {
    // A successful answer is "ok:" followed by its JSON text; anything else fails and prints the
    // input and the answer.
    const auto shaped = call_input("load_production_board", input);
    ASSERT_TRUE(shaped.starts_with("ok:")) << input.dump() << " -> " << shaped;
    // The same input is decoded through BoardInput's spec, so the reference receives the record
    // the command would see.
    const auto record = production::BoardInput::spec().read(velno::json::parse_json(input.dump())->root());
    ASSERT_TRUE(record) << record.error();
    json expected;
    {
      // The lock is held only while the reference query runs, in its own scope, and is released
      // before the next command call.
      auto guard = db::lock_database(*database_);
      expected = reference::load_board(guard->connection(), *record);
    }
    std::string canonical;
    // Canonical encoding fixes key order and number form, so only content can differ; substr(3)
    // drops the "ok:" prefix.
    ASSERT_TRUE(velno::json::append_canonical_json(canonical, expected));
    EXPECT_EQ(shaped.substr(3), canonical) << input.dump();
    // The reference totals are summed so the first test can show that non-empty boards were
    // compared.
    total_cards_ += expected["total"].get<long long>();
  }
  long long total_cards_ = 0;

  // For each include_terminal value, each view gets 1 + 3 + 5 + 7 + 14 = 30 inputs, plus two
  // stage-column inputs, giving 1 + 2 × 62 = 125 inputs in all.
  static std::vector<json> filter_table() {
    const json base = {{"today", "2026-03-12"}};
    const auto with = [&](json members) {
      json input = base;
      // update overwrites base members with those given, so every input keeps today unless it sets
      // its own.
      input.update(members);
      return input;
    };
    std::vector<json> table = {base};
    for (const bool terminal : {false, true}) {
      for (const char* view : {"orders", "tasks"}) {
        const json shape = {{"view", view}, {"include_terminal", terminal}};
        table.push_back(with(shape));
        for (const char* due : {"none", "today", "overdue"}) {
          json input = shape;
          input["due"] = due;
          table.push_back(with(input));
        }
        for (const char* status : {"active", "in_progress", "completed", "cancelled", "paused"}) {
          json input = shape;
          input["status"] = status;
          table.push_back(with(input));
        }
        // Searches cover a customer name, a zero-padded number, part of a number, capitals without
        // accents, blanks only, two accented words and part of a plate.
        for (const char* query : {"cliente", "000012", "12", "OLEO", "  ", "óscar eletrica", "xyz9"}) {
          json input = shape;
          input["query"] = query;
          table.push_back(with(input));
        }
        const json filters[] = {
            {{"order_employee", ids::kEmployee}},
            {{"order_employee", "unassigned"}},
            {{"task_employee", ids::kOtherEmployee}},
            {{"task_employee", "unassigned"}},
            {{"specialty", "paint"}},
            {{"stage", "none"}},
            {{"stage", "painting"}},
            {{"priority", "urgent"}},
            {{"blocked", "any"}},
            {{"blocked", "parts"}},
            {{"from", "2026-03-05"}, {"until", "2026-03-09"}},
            {{"until", "2026-03-01"}},
            {{"limit_per_column", 2}, {"column_offsets", {{"open", 1}, {"in_progress", 5}, {"pending", 1}, {"nowhere", 3}}}},
            {{"specialty", "brakes"}, {"due", "overdue"}, {"query", "troca"}},
        };
        for (const auto& filter : filters) {
          json input = shape;
          input.update(filter);
          table.push_back(with(input));
        }
      }
      // Stage columns are tried only in the task view, so they sit outside the view loop, once per
      // terminal value.
      table.push_back(with({{"view", "tasks"}, {"columns", "stage"}, {"include_terminal", terminal}}));
      table.push_back(with({{"view", "tasks"}, {"columns", "stage"}, {"include_terminal", terminal}, {"limit_per_column", 1},
                            {"column_offsets", {{"none", 1}, {"painting", 0}}}}));
    }
    return table;
  }
};

TEST_F(BoardDifferential, TheShapedBoardAnswersAsTheStraightforwardOne) {
  // generate runs again on the same database for each seed; since ids and numbers depend on the
  // seed, the workshops add up and later seeds are compared on the larger one.
  for (const unsigned seed : {1u, 2u, 3u}) {
    generate(seed, 30);
    for (const auto& input : filter_table()) expect_same_board(input);
  }
  // A table over empty boards would sum to zero and pass every comparison, so the total is
  // required to be large.
  EXPECT_GT(total_cards_, 3000);  // the table is not comparing empty boards
  std::fprintf(stderr, "cards compared: %lld\n", total_cards_);
}

TEST_F(BoardDifferential, TheKeptTotalsFollowChangesMadeThroughTheCommands) {
  // Starts from a twelve-order workshop and checks the board once before any command runs.
  generate(7, 12);
  const json base = {{"today", "2026-03-12"}, {"include_terminal", true}};
  expect_same_board(base);
  // A new order with a task of a new specialty, an edit that moves a task to another
  // specialty, a new order from the estimate, a refused change: each followed exactly.
  const std::string order = create_order(1)["id"];
  put_order_in(order, "open");
  auto task = task_payload(numbered_id(5, 1), "pending");
  task["specialty"] = "funilaria";
  // Funilaria is a specialty no generated task has, so it must appear in the totals.
  change(order, "task", task);
  expect_same_board(base);
  task["specialty"] = "paint";
  // Sending the same task id again with another specialty edits that task, moving it from
  // funilaria to paint.
  change(order, "task", task);
  expect_same_board(base);
  // The task view is checked too, since its counts come from tasks rather than orders.
  expect_same_board({{"today", "2026-03-12"}, {"view", "tasks"}});
  // A task created and edited between two loads is counted once, as it stands.
  auto other = task_payload(numbered_id(5, 2), "pending");
  other["specialty"] = "funilaria";
  change(order, "task", other);
  expect_same_board(base);
  auto edited = task_payload(numbered_id(5, 3), "pending");
  edited["specialty"] = "funilaria";
  change(order, "task", edited);
  // The same task is created and edited before any load, so it must appear once, with the later
  // specialty.
  edited["specialty"] = "motor";
  change(order, "task", edited);
  expect_same_board(base);
  auto from_revision = create_input(2);
  from_revision["source_revision_id"] = ids::kRevision;
  from_revision["inspection_id"] = ids::kInspection;
  answer("create_service_order", from_revision);
  // The refused transition must leave the board unchanged, which the next comparison checks.
  EXPECT_EQ(change_refusal(order, "task", task_payload(numbered_id(5, 1), "completed")), "Transição de tarefa inválida.");
  expect_same_board(base);
  // A commit by another connection is noticed too.
  {
    // A second connection to the same database file writes outside the commands; its scope closes
    // it before the next load.
    RawDb second_connection(folder_.path() / "vezivud.sqlite3");
    second_connection.exec("UPDATE service_order_tasks SET specialty='motor' WHERE id='" + numbered_id(5, 1) + "'");
  }
  expect_same_board(base);
  // Orders closed after the closed ones were kept join them, by this connection or another.
  const std::string delivered = create_order(3)["id"];
  // A newly delivered order must join the terminal cards that were already counted.
  put_order_in(delivered, "delivered");
  expect_same_board(base);
  {
    RawDb second_connection(folder_.path() / "vezivud.sqlite3");
    // The earlier order is cancelled from the other connection, so it too moves among the terminal
    // cards.
    second_connection.exec("UPDATE service_orders SET status='cancelled' WHERE id='" + order + "'");
  }
  expect_same_board(base);
  // A filtered, paged input after all these changes checks more than the default board.
  expect_same_board({{"today", "2026-03-12"}, {"include_terminal", true}, {"due", "none"}, {"limit_per_column", 2}});
}

}  // namespace
}  // namespace velno::test
